/*
 * Checks the program's pictures, its transparent text label, the splash window, the version
 * strings and the about box. Much of it works on pixels: a widget or picture becomes a QImage,
 * whose pixels are sorted into rough hues or compared with a known background. The label is tested
 * first, its line splitting as a plain function of text, font and width and then its painting,
 * because the splash window and the about box both show their text through it. Tests that send
 * input or watch repaints first wait until the window is exposed, since earlier events and paints
 * would not be dependable.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QFontMetrics>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "extras/AboutDlg.h"
#include "extras/DlgSplash.h"
#include "extras/StaticTransparent.h"
#include "extras/VersionStrings.h"
#include "resources/Pictures.h"

namespace wavoria {
namespace {

// ---------------------------------------------------------------------------
// Helpers

enum class Hue { Yellow, Red, Blue, Green, Grey, White, Teal };

// Sorts a colour into a broad hue by ranges, so that smoothed edges and small changes of shade do
// not matter. Hue is in degrees, saturation and value run from 0 to 255. Many colours belong to no
// hue at all, and black is one of them. As an example, (0, 70, 80) has a hue of about 187,
// saturation 255 and value 80, which makes it teal.
bool IsHue(const QColor& c, Hue hue)
{
    const int h = c.hsvHue();
    const int s = c.hsvSaturation();
    const int v = c.value();
    switch (hue) {
        case Hue::Yellow:
            return h >= 35 && h <= 60 && s > 120 && v > 150;
        case Hue::Red:
            // Red lies on both sides of 0 degrees, hence the two ranges. Qt gives -1 as the hue of
            // a colour without one, which passes h <= 12, so the saturation bound is what keeps
            // greys out.
            return (h <= 12 || h >= 340) && s > 150 && v > 100;
        case Hue::Blue:
            return h >= 200 && h <= 245 && s > 120 && v > 100;
        case Hue::Green:
            return h >= 100 && h <= 150 && s > 120 && v > 80;
        case Hue::Grey:
            // The bounds on the value keep black and white, which have no saturation either, from
            // counting as grey.
            return s < 12 && v > 90 && v < 240;
        case Hue::White:
            return c == QColor(255, 255, 255);
        case Hue::Teal:
            // The upper bound on the value keeps bright cyan out; the pictures' background is a
            // dark teal.
            return h >= 170 && h <= 200 && s > 150 && v < 140;
    }
    // Each hue returns from the switch, so this is reached only by a value outside the enum.
    return false;
}

// Gives the hue a readable name for the failure messages.
const char* HueName(Hue hue)
{
    switch (hue) {
        case Hue::Yellow:
            return "yellow";
        case Hue::Red:
            return "red";
        case Hue::Blue:
            return "blue";
        case Hue::Green:
            return "green";
        case Hue::Grey:
            return "grey";
        case Hue::White:
            return "white";
        case Hue::Teal:
            return "dark teal";
    }
    return "?";
}

// Opaque pixels of the given hue.
int CountHue(const QImage& image, Hue hue)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Half-transparent pixels are left out, since their colour is partly that of a
            // smoothed edge.
            if (c.alpha() == 255 && IsHue(c, hue)) ++n;
        }
    return n;
}

// Restores the browser handler for a URL scheme when the test ends.
struct UrlHandlerGuard {
    QString scheme;
    ~UrlHandlerGuard() { QDesktopServices::unsetUrlHandler(scheme); }
};

// Records the addresses handed to it as a URL handler. QTextBrowser brings the
// slot taking a QUrl that the handler needs; the override keeps it from loading.
class UrlCatcher : public QTextBrowser {
public:
    std::vector<QUrl> urls;

protected:
    // In Qt 6 setSource() hands its address on to this virtual function, so overriding it is
    // enough to see each address without loading a page.
    void doSetSource(const QUrl& url, QTextDocument::ResourceType) override { urls.push_back(url); }
};

// Collects the areas a widget is asked to paint.
class PaintSpy : public QObject {
public:
    // The union of the areas since the last reset. Several small paints therefore give the same
    // result as one paint that covers them.
    QRegion painted;
    int paints = 0;

    // Notes the paint event and passes it on. The base class returns false, so the watched widget
    // still paints itself.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// ---------------------------------------------------------------------------
// Pictures

struct PictureCase {
    int id;
    QSize size;
    bool masked;  // toolbar pictures: black is transparent
    std::vector<Hue> present;
    std::vector<Hue> absent;
};

// GoogleTest finds this function through the type's namespace and prints the number in its
// messages instead of the raw bytes of the struct.
void PrintTo(const PictureCase& c, std::ostream* os)
{
    *os << c.id;
}

class PictureTest : public ::testing::TestWithParam<PictureCase> {};

TEST_P(PictureTest, HasItsSizeColoursAndTransparency)
{
    const PictureCase& c = GetParam();
    const QPixmap pixmap = LoadBitmap(c.id);
    // Stops here for a missing picture, as the pixel checks below need an image to read from.
    ASSERT_FALSE(pixmap.isNull());
    EXPECT_EQ(pixmap.size(), c.size);
    // One common format with alpha, so that masked and opaque pictures are read in the same way.
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);

    if (c.masked) {
        EXPECT_FALSE(pixmap.mask().isNull());
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "corner is background";
        EXPECT_EQ(image.pixelColor(16, 20).alpha(), 255) << "middle is picture";
        // Black is the transparent colour: no opaque black is left.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor px = image.pixelColor(x, y);
                // Fully transparent pixels may keep any colour, black included. The mask 0xFFFFFF
                // takes the alpha byte off, so only red, green and blue are compared with 0.
                if (px.alpha() != 0) {
                    ASSERT_NE(px.rgb() & 0xFFFFFF, 0u) << "opaque black at " << x << "," << y;
                }
            }
    } else {
        // A picture without a mask has to be opaque throughout; the ASSERT stops at the first
        // pixel that is not, instead of reporting thousands.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ASSERT_EQ(image.pixelColor(x, y).alpha(), 255);
    }

    // One pixel in 400 plus 4, in whole numbers: 600 x 300 asks for 450 + 4 = 454 pixels, 32 x 32
    // for 2 + 4 = 6. An absent hue may still turn up in two stray pixels, as smoothing can produce
    // them.
    const int minimum = c.size.width() * c.size.height() / 400 + 4;
    for (Hue hue : c.present) EXPECT_GE(CountHue(image, hue), minimum) << "expected some " << HueName(hue);
    for (Hue hue : c.absent) EXPECT_LT(CountHue(image, hue), 3) << "expected no " << HueName(hue);
}

// The last argument names each test after its picture, such as Bitmap353. GoogleTest wants these
// names to be unique, so a number may stand in the list only once.
INSTANTIATE_TEST_SUITE_P(
    Bitmaps, PictureTest,
    ::testing::Values(PictureCase{353, {600, 300}, false, {Hue::Teal, Hue::Red, Hue::Blue}, {Hue::White}},
                      PictureCase{393, {174, 20}, false, {Hue::Teal, Hue::White}, {Hue::Red, Hue::Blue}},
                      PictureCase{394, {74, 21}, false, {Hue::Teal, Hue::White}, {Hue::Red, Hue::Blue}},
                      PictureCase{390, {32, 32}, true, {Hue::Yellow}, {Hue::Blue, Hue::Red, Hue::Green}},
                      PictureCase{382, {32, 32}, true, {Hue::Yellow, Hue::Blue}, {Hue::Red, Hue::Green}},
                      PictureCase{391, {32, 32}, true, {Hue::Yellow, Hue::Red}, {Hue::Blue, Hue::Green}},
                      PictureCase{384, {32, 32}, true, {Hue::Blue, Hue::Red}, {Hue::Yellow, Hue::Green}},
                      PictureCase{385, {32, 32}, true, {Hue::Blue, Hue::Green}, {Hue::Yellow, Hue::Red}},
                      PictureCase{386, {32, 32}, true, {Hue::Blue}, {Hue::Yellow, Hue::Red, Hue::Green}}),
    [](const ::testing::TestParamInfo<PictureCase>& info) { return "Bitmap" + std::to_string(info.param.id); });

TEST(Pictures, FolderIconsAreOpenYellowAndClosedGreyOnTransparent)
{
    struct IconCase {
        int id;
        Hue present;
        Hue absent;
    };
    // The two icons are checked against each other's colour, so swapping them fails both cases.
    for (const IconCase& c : {IconCase{317, Hue::Yellow, Hue::Grey}, IconCase{319, Hue::Grey, Hue::Yellow}}) {
        SCOPED_TRACE(c.id);
        const QIcon icon = LoadIcon(c.id);
        ASSERT_FALSE(icon.isNull());
        const QImage image = icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32);
        // The corners at 0 and 31 and the limit of 40 pixels are meant for this size.
        ASSERT_EQ(image.size(), QSize(32, 32));
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
        EXPECT_EQ(image.pixelColor(31, 31).alpha(), 0);
        EXPECT_GE(CountHue(image, c.present), 40);
        EXPECT_LT(CountHue(image, c.absent), 3);
    }
}

// Bitmaps and icons are numbered apart: 317 is an icon and 353 a bitmap, and each loader gives a
// null result for the other's number.
TEST(Pictures, UnknownNumbersGiveNothingAndKnownOnesAreDrawnOnce)
{
    EXPECT_TRUE(LoadBitmap(0).isNull());
    EXPECT_TRUE(LoadBitmap(317).isNull()) << "an icon number is no bitmap";
    EXPECT_TRUE(LoadBitmap(-353).isNull());
    EXPECT_TRUE(LoadIcon(353).isNull()) << "a bitmap number is no icon";
    EXPECT_TRUE(LoadIcon(318).isNull());

    // Copies of one pixmap share their cache key, while one drawn anew gets a new key. Equal keys
    // therefore show that the second call handed out the first picture again.
    EXPECT_EQ(LoadBitmap(353).cacheKey(), LoadBitmap(353).cacheKey());
    EXPECT_EQ(LoadIcon(317).cacheKey(), LoadIcon(317).cacheKey());
}

// ---------------------------------------------------------------------------
// Line breaking of the transparent label

QFont FixedTestFont()
{
    // A named face with a size in pixels makes the measured widths independent of the application
    // font and of the screen's resolution.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

// Every line is as long as fits: narrower than the width (or a single
// character), and one more character would not be narrower.
void ExpectLinesFit(const QStringList& lines, const QString& text, const QFontMetrics& fm, int width)
{
    // Joining without a separator must give back the text, which catches dropped spaces and
    // repeated characters alike.
    EXPECT_EQ(lines.join(QString()), text) << "nothing is dropped or added, spaces included";
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        ASSERT_FALSE(lines[i].isEmpty());
        // Counts code points, not QChar units, so a surrogate pair is one character. A line of one
        // character is exempt from the width, because each line must take at least one or the
        // splitting could not go on.
        if (lines[i].toUcs4().size() > 1) {
            EXPECT_LT(fm.horizontalAdvance(lines[i]), width);
        }
        // The last line may be short, so only the lines before it are tested for being as long as
        // possible.
        if (i + 1 < lines.size()) {
            const QString& next = lines[i + 1];
            // Takes both halves of a surrogate pair, since half a character has no width that
            // could be measured.
            const QString nextChar = next.left(next.at(0).isHighSurrogate() ? 2 : 1);
            EXPECT_GE(fm.horizontalAdvance(lines[i] + nextChar), width) << "the line could be longer";
        }
    }
}

struct BreakCase {
    // Also serves as the name of the generated test, so it may hold only letters, digits and
    // underscores.
    const char* name;
    QString text;
    int width;
    // Exact lines where they do not depend on the font; otherwise only the
    // fitting rules are checked.
    std::vector<QString> exact;
    // A lower bound on the lines, for texts whose exact breaks depend on the font.
    int minLines;
};

void PrintTo(const BreakCase& c, std::ostream* os)
{
    *os << c.name;
}

class LabelLineBreakTest : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LabelLineBreakTest, BreaksAfterAnyCharacterIntoLinesAsLongAsFit)
{
    const BreakCase& c = GetParam();
    const QFontMetrics fm(FixedTestFont());
    const QStringList lines = SplitLabelLines(c.text, fm, c.width);
    ExpectLinesFit(lines, c.text, fm, c.width);
    EXPECT_GE(lines.size(), c.minLines);
    // An empty list normally means that the lines are not fixed by the case. For an empty text it
    // is the expected result itself, no lines at all, and has to be compared.
    if (!c.exact.empty() || c.text.isEmpty()) {
        EXPECT_EQ(std::vector<QString>(lines.begin(), lines.end()), c.exact);
    }
}

// Widths of 0, -7 and 1 leave no room for any character, so each one gets a line to itself. In the
// last case the four bytes of UTF-8 are one character that QString stores in two units, and the
// break must not fall between them.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelLineBreakTest,
    ::testing::Values(
        BreakCase{"EmptyTextHasNoLines", QString(), 100, {}, 0},
        BreakCase{"ShortTextIsOneLine", QStringLiteral("kick.wav"), 1000, {QStringLiteral("kick.wav")}, 1},
        BreakCase{"LongPathBreaksAnywhere",
                  QStringLiteral("/home/sam/Samples/Drum Machines/Vintage 808 Collection/Kicks and Toms/long decay"),
                  150,
                  {},
                  4},
        BreakCase{"SpacesAreKeptAtLineEdges", QStringLiteral("aaaa    bbbb    cccc    dddd"), 40, {}, 3},
        BreakCase{"ZeroWidthGivesOneCharacterPerLine",
                  QStringLiteral("ab c"),
                  0,
                  {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral(" "), QStringLiteral("c")},
                  4},
        BreakCase{"NegativeWidthGivesOneCharacterPerLine",
                  QStringLiteral("xy"),
                  -7,
                  {QStringLiteral("x"), QStringLiteral("y")},
                  2},
        BreakCase{
            "WidthOneGivesOneCharacterPerLine", QStringLiteral("mw"), 1, {QStringLiteral("m"), QStringLiteral("w")}, 2},
        BreakCase{"SurrogatePairIsOneCharacter",
                  QString::fromUtf8("a\xF0\x9F\x8E\xB5z"),
                  0,
                  {QStringLiteral("a"), QString::fromUtf8("\xF0\x9F\x8E\xB5"), QStringLiteral("z")},
                  3}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.name); });

TEST(LabelLineBreak, ALineMustBeStrictlyNarrowerThanTheWidth)
{
    const QFontMetrics fm(FixedTestFont());
    const QString text = QStringLiteral("abcabc");
    // Measured as a whole rather than summed up by letters, since that is how a line is measured
    // too.
    const int abc = fm.horizontalAdvance(QStringLiteral("abc"));
    // With one pixel to spare "abc" is narrower than the label and fits, while a fourth letter
    // would reach or pass the width. At exactly the width of "abc" the line has to end after "ab".
    EXPECT_EQ(SplitLabelLines(text, fm, abc + 1), (QStringList{QStringLiteral("abc"), QStringLiteral("abc")}));
    const QStringList exact = SplitLabelLines(text, fm, abc);
    ASSERT_FALSE(exact.isEmpty());
    EXPECT_EQ(exact.first(), QStringLiteral("ab")) << "a line exactly as wide as the label does not fit";
}

TEST(LabelLineBreak, ASpaceAtTheBreakStartsTheNextLine)
{
    const QFontMetrics fm(FixedTestFont());
    // Just wide enough for the first word. The space after it would reach the width, so it moves
    // to the next line instead of being swallowed at the break.
    const int width = fm.horizontalAdvance(QStringLiteral("wavoria")) + 1;
    const QStringList lines = SplitLabelLines(QStringLiteral("wavoria samples"), fm, width);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("wavoria"));
    EXPECT_TRUE(lines[1].startsWith(QLatin1Char(' ')));
}

// ---------------------------------------------------------------------------
// Painting of the transparent label

const QColor kTestBackground(0, 70, 80);

// A label on a parent that paints a plain background, three text lines tall.
class LabelPaintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without this the parent would not fill itself with the palette's window colour, and the
        // comparison with kTestBackground would find ink everywhere.
        parent.setAutoFillBackground(true);
        QPalette palette = parent.palette();
        palette.setColor(QPalette::Window, kTestBackground);
        parent.setPalette(palette);
        parent.resize(260, 140);
        // The parent owns the label and deletes it, so the fixture keeps a plain pointer.
        label = new CStaticTransparent(&parent);
        // The height comes from the label's starting font. InkedLines() divides by it, so its
        // bands are right only as long as a test keeps that font.
        lineHeight = QFontMetrics(label->LabelFont()).height();
        label->setGeometry(10, 10, 200, 3 * lineHeight);
    }

    // Which line bands of the label hold painted pixels.
    std::set<int> InkedLines(const QImage& image) const
    {
        std::set<int> lines;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != kTestBackground) {
                    // The image is in the parent's coordinates, so the label's top is taken off
                    // first. With lines of 15 pixels and the label at y = 10, a pixel at y = 27
                    // gives 17 / 15 = 1, the second line.
                    const int ly = y - label->y();
                    EXPECT_TRUE(label->geometry().contains(x, y)) << "painted outside the label at " << x << "," << y;
                    lines.insert(ly / lineHeight);
                }
        return lines;
    }

    // Rightmost column with a painted pixel, or -1.
    int RightmostInk(const QImage& image) const
    {
        // Measured in the parent's coordinates, to be compared with the label's geometry() and not
        // with its own rect().
        int right = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != kTestBackground) right = std::max(right, x);
        return right;
    }

    QWidget parent;
    CStaticTransparent* label = nullptr;
    int lineHeight = 0;
};

TEST_F(LabelPaintTest, StartsWhiteWrappingInTheApplicationFont)
{
    EXPECT_EQ(label->TextColor(), QColor(255, 255, 255));
    EXPECT_TRUE(label->WordWrap());
    EXPECT_EQ(label->LabelFont(), QApplication::font());
    EXPECT_TRUE(label->Text().isEmpty());
    // The label must not fill its own area, or the parent's background would not show through.
    EXPECT_FALSE(label->autoFillBackground());
}

TEST_F(LabelPaintTest, EmptyTextPaintsNothingOverTheBackground)
{
    // The parent is grabbed, not the label, so that the picture holds the background together with
    // what the label paints over it.
    const QImage image = parent.grab().toImage();
    EXPECT_TRUE(InkedLines(image).empty());
}

TEST_F(LabelPaintTest, WrappedTextFillsLinesDownToTheBottomEdge)
{
    // 120 wide letters need more than the three lines there is room for, so this also checks that
    // the lines beyond the bottom edge stay unpainted.
    label->SetText(QString(120, QLatin1Char('W')));
    const QImage image = parent.grab().toImage();
    EXPECT_EQ(InkedLines(image), (std::set<int>{0, 1, 2}));
    EXPECT_LE(RightmostInk(image), label->geometry().right());
    // The edges of the letters are blended with the background, so a single pixel of the pure
    // colour is enough.
    int white = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == QColor(255, 255, 255)) ++white;
    EXPECT_GT(white, 0) << "letters are painted in the text colour";
}

TEST_F(LabelPaintTest, UnwrappedTextIsOneLineCutOffAtTheRightEdge)
{
    label->SetWordWrap(false);
    label->SetText(QString(120, QLatin1Char('W')));
    const QImage image = parent.grab().toImage();
    EXPECT_EQ(InkedLines(image), (std::set<int>{0}));
    // The label ends at 10 + 200 - 1 = 209. Four pixels are allowed for the gap beside a letter,
    // in case one falls on the edge.
    EXPECT_GE(RightmostInk(image), label->geometry().right() - 4) << "the line runs to the edge";
}

TEST_F(LabelPaintTest, PaintsInItsOwnColourAndFontAndNamesItsText)
{
    label->SetTextColor(QColor(255, 0, 0));
    // A negative height gives the size of the letters, here 24 pixels. Large bold strokes are sure
    // to hold some pixels of unblended red.
    label->CreateLabelFont(QStringLiteral("DejaVu Sans"), -24, true, false, false);
    label->SetText(QStringLiteral("IIII"));
    EXPECT_EQ(label->accessibleName(), QStringLiteral("IIII"));
    const QImage image = parent.grab().toImage();
    bool red = false;
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x) red = image.pixelColor(x, y) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
    // The accessible name has to follow the text back to empty, or a screen reader would go on
    // announcing the old one.
    label->SetText(QString());
    EXPECT_TRUE(label->accessibleName().isEmpty());
}

TEST(LabelFont, CreateLabelFontSetsFaceHeightWeightAndStyle)
{
    struct FontCase {
        const char* face;
        int height;
        bool bold, italic, underline;
    };
    for (const FontCase& c :
         {FontCase{"Arial", -16, true, false, false}, FontCase{"DejaVu Serif", -20, false, true, true}}) {
        SCOPED_TRACE(c.face);
        CStaticTransparent label;
        EXPECT_EQ(label.CreateLabelFont(QString::fromLatin1(c.face), c.height, c.bold, c.italic, c.underline), 1);
        // QFont reports the family that was asked for, not the one found, so this holds on a
        // machine without Arial. A height of -16 becomes a pixel size of 16.
        const QFont& f = label.LabelFont();
        EXPECT_EQ(f.family(), QString::fromLatin1(c.face));
        EXPECT_EQ(f.pixelSize(), -c.height);
        EXPECT_EQ(f.weight(), c.bold ? QFont::Bold : QFont::Normal);
        EXPECT_EQ(f.italic(), c.italic);
        EXPECT_EQ(f.underline(), c.underline);
        EXPECT_FALSE(f.strikeOut());
    }
    // A positive height is the whole cell.
    CStaticTransparent cell;
    // Here 30 covers ascent and descent together, so the letters themselves must come out smaller.
    // One pixel of tolerance is left for rounding.
    cell.CreateLabelFont(QStringLiteral("DejaVu Sans"), 30, false, false, false);
    EXPECT_NEAR(QFontMetrics(cell.LabelFont()).height(), 30, 1);
    EXPECT_LT(cell.LabelFont().pixelSize(), 30);
}

// ---------------------------------------------------------------------------
// Splash window

// A shown parent window with a splash object beside it.
class SplashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        frame.setGeometry(100, 80, 800, 600);
        frame.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    // Create() builds the window and Show() makes it visible; tests that only look at places and
    // fonts can do with the first. A failed ASSERT leaves this helper alone, not the test that
    // called it.
    void CreateAndShow()
    {
        ASSERT_TRUE(splash.Create(&frame));
        splash.Show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(splash.Window()));
    }

    // Declared before the splash so that it is destroyed after it: the splash can still take down
    // its window while the parent exists.
    QWidget frame;
    CDlgSplash splash;
};

TEST_F(SplashTest, IsAFramelessPictureWindowCentredOnItsParent)
{
    CreateAndShow();
    QWidget* window = splash.Window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), &frame) << "owned by the frame, so it stays above it";
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(window->size(), QSize(582, 299));

    // Centred on the parent's outer rectangle, each half rounded down on its
    // own (299 / 2 gives 149).
    const QRect p = frame.frameGeometry();
    // 582 / 2 is 291 and 299 / 2 is 149. For an outer rectangle at (100, 80) of 800 x 600 this
    // gives x = 100 + 400 - 291 = 209 and y = 80 + 300 - 149 = 231. Halving the difference of the
    // sizes instead could be one pixel off, as 299 is odd.
    EXPECT_EQ(window->frameGeometry().topLeft(),
              QPoint(p.left() + p.width() / 2 - 291, p.top() + p.height() / 2 - 149));
}

TEST_F(SplashTest, LinesHaveTheirPlacesFontsAndWrapping)
{
    // The window is created but not shown, since the places and fonts are settled by then.
    ASSERT_TRUE(splash.Create(&frame));
    struct LineCase {
        const char* name;
        CStaticTransparent* line;
        QRect place;
        bool wrap;
    };
    for (const LineCase& c : {LineCase{"top", splash.TopLine(), QRect(11, 11, 560, 50), false},
                              LineCase{"middle", splash.MiddleLine(), QRect(11, 114, 545, 135), true},
                              LineCase{"bottom", splash.BottomLine(), QRect(11, 257, 560, 33), false}}) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.line, nullptr);
        EXPECT_EQ(c.line->parentWidget(), splash.Window());
        EXPECT_EQ(c.line->geometry(), c.place);
        EXPECT_EQ(c.line->WordWrap(), c.wrap);
        EXPECT_TRUE(c.line->Text().isEmpty());
        EXPECT_EQ(c.line->TextColor(), QColor(255, 255, 255));
    }
    // The top line alone has a font of its own; the other two keep the font of the application.
    const QFont top = splash.TopLine()->LabelFont();
    EXPECT_EQ(top.family(), QStringLiteral("Arial"));
    EXPECT_EQ(top.pixelSize(), 16);
    EXPECT_EQ(top.weight(), QFont::Bold);
    EXPECT_EQ(splash.MiddleLine()->LabelFont(), QApplication::font());
    EXPECT_EQ(splash.BottomLine()->LabelFont(), QApplication::font());
}

TEST_F(SplashTest, WithoutAWindowTheLinesAreLeftAloneAndTheWindowCanBeMadeAgain)
{
    EXPECT_FALSE(splash.HasWindow());
    EXPECT_EQ(splash.Window(), nullptr);
    EXPECT_EQ(splash.TopLine(), nullptr);
    // Without a window there are no lines to write to. These calls have to do nothing, and their
    // text is not kept for later.
    splash.SetTopLine(QStringLiteral("Scanning... press Esc to cancel"));
    splash.SetMiddleLine(QStringLiteral("/samples"));
    splash.SetBottomLine(QStringLiteral("kick.wav"));

    CreateAndShow();
    EXPECT_TRUE(splash.HasWindow());
    EXPECT_TRUE(splash.TopLine()->Text().isEmpty()) << "text given before the window does not carry over";
    splash.SetMiddleLine(QStringLiteral("/samples/drums"));
    EXPECT_EQ(splash.MiddleLine()->Text(), QStringLiteral("/samples/drums"));
    EXPECT_EQ(splash.MiddleLine()->accessibleName(), QStringLiteral("/samples/drums"));

    // A QPointer turns null when its widget is deleted, so the check right after DestroyWindow()
    // shows that the window is gone at once and not at some later turn of the event loop.
    QPointer<QWidget> first = splash.Window();
    splash.DestroyWindow();
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(splash.HasWindow());
    EXPECT_EQ(splash.MiddleLine(), nullptr);
    splash.SetMiddleLine(QStringLiteral("/after"));  // must not reach the destroyed lines
    splash.SetBottomLine(QStringLiteral("after.wav"));

    // The second window has to be set up in full again: empty lines, no wrapping and the bold font
    // at the top.
    CreateAndShow();
    EXPECT_TRUE(splash.MiddleLine()->Text().isEmpty());
    EXPECT_FALSE(splash.TopLine()->WordWrap());
    EXPECT_EQ(splash.TopLine()->LabelFont().weight(), QFont::Bold);
    // The search goes through all descendants of the frame, the splash window included, so lines
    // left over from the first window would raise the count above 3.
    EXPECT_EQ(frame.findChildren<CStaticTransparent*>().size(), 3) << "the old lines are gone";
}

TEST_F(SplashTest, AParentDestroyedFirstTakesTheWindowWithIt)
{
    auto* owner = new QWidget;
    ASSERT_TRUE(splash.Create(owner));
    // Qt deletes child widgets with their parent, the splash window among them. The splash object
    // has to notice this by itself; a kept pointer would lead the two calls below to a deleted
    // widget.
    delete owner;
    EXPECT_FALSE(splash.HasWindow());
    EXPECT_EQ(splash.BottomLine(), nullptr);
    splash.SetBottomLine(QStringLiteral("late.wav"));
    splash.DestroyWindow();
}

// Which part of the window each line setter has repainted. The top line's
// setter repaints nothing; it is followed by a bottom line change so that a
// paint arrives at all, and must not widen it.
struct RepaintCase {
    const char* name;
    // Takes the splash as an argument, because the table is built before any fixture exists.
    std::function<void(CDlgSplash&)> change;
    // In the coordinates of the splash window, like the regions collected by PaintSpy.
    QRect expected;
};

void PrintTo(const RepaintCase& c, std::ostream* os)
{
    *os << c.name;
}

// SplashTest already is a GoogleTest fixture, so only the parameter is added here; TestWithParam
// would bring in a second base of the same kind.
class SplashRepaintTest : public SplashTest, public ::testing::WithParamInterface<RepaintCase> {};

TEST_P(SplashRepaintTest, RepaintsOnlyTheChangedLinesArea)
{
    const RepaintCase& c = GetParam();
    CreateAndShow();
    QWidget* window = splash.Window();
    PaintSpy spy;
    window->installEventFilter(&spy);
    // Let the first full painting pass before watching.
    (void)QTest::qWaitFor([&] { return spy.paints > 0; }, 200);
    QCoreApplication::processEvents();
    // Forgets the opening paints, which cover the whole window and would hide what the setter
    // adds.
    spy.painted = QRegion();
    spy.paints = 0;

    c.change(splash);
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.paints > 0; }));
    // Lets any further paints arrive before the comparison, so that a second, wider one is not
    // missed.
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.painted, QRegion(c.expected));
    EXPECT_NE(spy.painted, QRegion(window->rect()));
    window->removeEventFilter(&spy);
}

// The middle line itself is 545 pixels wide and starts at 11, yet its change repaints a band over
// the full 582 pixels of the window. The bottom line repaints just its own rectangle.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplashRepaintTest,
    ::testing::Values(RepaintCase{"MiddleLineRepaintsItsBandAcrossTheWindow",
                                  [](CDlgSplash& s) { s.SetMiddleLine(QStringLiteral("/samples/drums/kicks")); },
                                  QRect(0, 114, 582, 135)},
                      RepaintCase{"BottomLineRepaintsItsRectangle",
                                  [](CDlgSplash& s) { s.SetBottomLine(QStringLiteral("kick 01.wav")); },
                                  QRect(11, 257, 560, 33)},
                      RepaintCase{"TopLineRepaintsNothing",
                                  [](CDlgSplash& s) {
                                      s.SetTopLine(QStringLiteral("Scanning folders... press Esc to cancel"));
                                      // Shows that the text did change, so the missing repaint is
                                      // not due to a setter that did nothing.
                                      EXPECT_EQ(s.TopLine()->Text(),
                                                QStringLiteral("Scanning folders... press Esc to cancel"));
                                      s.SetBottomLine(QStringLiteral("snare.wav"));
                                  },
                                  QRect(11, 257, 560, 33)}),
    [](const ::testing::TestParamInfo<RepaintCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Version strings and about box

TEST(VersionStrings, AreReadByPositionAndEmptyOutsideTheTable)
{
    // Eight strings stand at positions 0 to 7, so -1 and 8 are the nearest positions outside and
    // give an empty string.
    EXPECT_EQ(VersionStringCount(), 8);
    EXPECT_EQ(GetVersionString(2), QStringLiteral("1.0.0.2"));
    EXPECT_EQ(GetVersionString(6), QStringLiteral("Wavoria"));
    EXPECT_EQ(GetVersionString(7), QStringLiteral("1.0.0.2"));
    EXPECT_EQ(GetVersionString(4), QStringLiteral("Copyright (C) 2026 V.E.L.D. All rights reserved."));
    EXPECT_EQ(GetVersionString(-1), QString());
    EXPECT_EQ(GetVersionString(8), QString());
    // The form that takes a table keeps to the length of that table, not to the built-in eight.
    const QStringList shortTable{QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(GetVersionString(shortTable, 1), QStringLiteral("b"));
    EXPECT_EQ(GetVersionString(shortTable, 2), QString());
}

class AboutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test body works on a visible dialog, as it sends mouse clicks and grabs what is
        // painted.
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    }

    CAboutDlg dlg;
};

TEST_F(AboutTest, ShowsCaptionVersionLineAndNoticeOverTheTemplatePlaces)
{
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("About Wavoria"));
    EXPECT_EQ(dlg.size(), QSize(369, 154));
    EXPECT_EQ(dlg.VersionLabel()->Text(), QStringLiteral("Wavoria Version 1.0.0.2"));
    EXPECT_EQ(dlg.NoticeLabel()->Text(), QStringLiteral("Copyright (C) 2026 V.E.L.D. All rights reserved."));
    EXPECT_TRUE(dlg.NoticeLabel()->toolTip().contains(QStringLiteral("GNU General Public License, version 3 or any later")));
    EXPECT_EQ(dlg.VersionLabel()->accessibleName(), QStringLiteral("Wavoria Version 1.0.0.2"));
    for (CStaticTransparent* label : {dlg.VersionLabel(), dlg.NoticeLabel()}) {
        EXPECT_FALSE(label->WordWrap());
        EXPECT_EQ(label->TextColor(), QColor(255, 255, 255));
    }
    // Both labels end at 11 + 348 = 359, in line with the OK button, which ends at 284 + 75 = 359.
    EXPECT_EQ(dlg.NoticeLabel()->geometry(), QRect(11, 11, 348, 23));
    EXPECT_EQ(dlg.VersionLabel()->geometry(), QRect(11, 36, 348, 28));

    EXPECT_EQ(dlg.OkButton()->geometry(), QRect(284, 120, 75, 23));
    EXPECT_EQ(dlg.HomePageButton()->geometry(), QRect(11, 120, 177, 23));
    EXPECT_TRUE(dlg.OkButton()->isDefault());
    EXPECT_EQ(dlg.OkButton()->accessibleName(), QStringLiteral("OK"));
    EXPECT_EQ(dlg.HomePageButton()->accessibleName(), QStringLiteral("go to wavoria hompage"));
}

// The caption is put together from position 6, " Version " and position 7, and the notice comes
// from position 4. Seven strings thus give the product without a number, even though "2.0" stands
// at position 2; five give the bare " Version " with the notice, and an empty table gives no
// notice either.
TEST(About, AShortVersionTableLeavesTheMissingPositionsEmpty)
{
    struct TableCase {
        QStringList table;
        QString version;
        QString notice;
    };
    const QStringList five{QStringLiteral("maker"), QStringLiteral("desc"), QStringLiteral("2.0"),
                           QStringLiteral("inner"), QStringLiteral("notice line")};
    const QStringList seven = five + QStringList{QStringLiteral("file"), QStringLiteral("Product")};
    for (const TableCase& c : {TableCase{five, QStringLiteral(" Version "), QStringLiteral("notice line")},
                               TableCase{seven, QStringLiteral("Product Version "), QStringLiteral("notice line")},
                               TableCase{QStringList(), QStringLiteral(" Version "), QString()}}) {
        SCOPED_TRACE(c.table.size());
        // Nothing has to be shown here, because the labels have their text once the dialog is
        // constructed.
        CAboutDlg dlg(c.table);
        EXPECT_EQ(dlg.VersionLabel()->Text(), c.version);
        EXPECT_EQ(dlg.NoticeLabel()->Text(), c.notice);
    }
}

TEST_F(AboutTest, HomePageButtonOpensTheFixedAddressAndKeepsTheBoxOpen)
{
    UrlCatcher catcher;
    // Declared after the catcher and so destroyed before it: the handler is taken back while the
    // object it points to still exists.
    UrlHandlerGuard guard{QStringLiteral("https")};
    // From here on QDesktopServices passes https addresses to the catcher's slot, so the click
    // starts no browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "setSource");

    QTest::mouseClick(dlg.HomePageButton(), Qt::LeftButton);
    // Exactly one address for one click; the ASSERT also protects the access to the first element
    // below.
    ASSERT_EQ(catcher.urls.size(), 1u);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("https://wavoria.example.org/")));
    EXPECT_TRUE(dlg.isVisible());
}

struct CloseCase {
    const char* name;
    // Gets the dialog as an argument, since each test makes a new one after the table has been
    // built.
    std::function<void(CAboutDlg&)> act;
    int result;
};

void PrintTo(const CloseCase& c, std::ostream* os)
{
    *os << c.name;
}

class AboutCloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(AboutCloseTest, Closes)
{
    CAboutDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // -1 is neither Rejected (0) nor Accepted (1). A new dialog already has the result 0, so
    // without this the Escape case would pass even if closing set no result.
    dlg.setResult(-1);
    GetParam().act(dlg);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), GetParam().result);
}

// Enter is sent to the dialog and not to a button; QDialog passes it to the default button, which
// is OK.
INSTANTIATE_TEST_SUITE_P(
    Keys, AboutCloseTest,
    ::testing::Values(CloseCase{"Escape", [](CAboutDlg& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected},
                      CloseCase{"Enter", [](CAboutDlg& d) { QTest::keyClick(&d, Qt::Key_Return); }, QDialog::Accepted},
                      CloseCase{"OkClick", [](CAboutDlg& d) { QTest::mouseClick(d.OkButton(), Qt::LeftButton); },
                                QDialog::Accepted}),
    [](const ::testing::TestParamInfo<CloseCase>& info) { return std::string(info.param.name); });

TEST_F(AboutTest, LabelsShowWhiteLettersDirectlyOnTheBackground)
{
    // Both images use a format without alpha, so their pixels can be compared directly.
    const QImage shot = dlg.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QImage reference(dlg.size(), QImage::Format_RGB32);
    {
        QPainter p(&reference);
        // Draws the background picture of 600 x 300 scaled to the dialog's size, without any text.
        // Where the label paints nothing, the dialog must match this pixel for pixel.
        p.drawPixmap(reference.rect(), LoadBitmap(353));
    }
    ASSERT_EQ(shot.size(), reference.size());

    for (CStaticTransparent* label : {dlg.VersionLabel(), dlg.NoticeLabel()}) {
        SCOPED_TRACE(label->Text().toStdString());
        const QRect r = label->geometry();
        int same = 0, white = 0, darker = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor s = shot.pixelColor(x, y);
                const QColor b = reference.pixelColor(x, y);
                if (s == b) ++same;
                if (s == QColor(255, 255, 255)) ++white;
                // Blending white over a colour can only raise its channels. A lower one would come
                // from a shadow or a filled box behind the text; a difference of 1 is allowed for
                // rounding.
                if (s.red() < b.red() - 1 || s.green() < b.green() - 1 || s.blue() < b.blue() - 1) ++darker;
            }
        // The corner of the label lies outside the letters, so a label that filled its area would
        // be noticed here.
        EXPECT_EQ(shot.pixelColor(r.topLeft()), reference.pixelColor(r.topLeft()));
        EXPECT_GT(same, r.width() * r.height() / 2) << "the background shows around the letters";
        EXPECT_GT(white, 0) << "the letters are white";
        EXPECT_EQ(darker, 0) << "only white is blended over the picture";
    }

    // The buttons show their pictures (white words on teal), not plain captions.
    const QImage ok = dlg.OkButton()->grab().toImage();
    // Teal over more than half of the button together with some pure white tells the picture from
    // an ordinary button in the colours of the style.
    EXPECT_GT(CountHue(ok, Hue::Teal), ok.width() * ok.height() / 2);
    EXPECT_GT(CountHue(ok, Hue::White), 0);
}

}  // namespace
}  // namespace wavoria
