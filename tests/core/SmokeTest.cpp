/*
 * Checks that a freshly constructed document can start a new document.
 */
#include <gtest/gtest.h>
#include "core/WavoriaDoc.h"
TEST(Smoke, Doc) { wavoria::CWavoriaDoc d; EXPECT_TRUE(d.OnNewDocument()); }
