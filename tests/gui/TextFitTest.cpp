// Every text a dialog defines shows whole in the platform's default font.
// The same tests run once more at twice the scale (see tests/CMakeLists.txt).

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>

#include <string>
#include <vector>

#include "app/DlgPreferencies.h"
#include "collections/DlgDataRecordProperty.h"
#include "collections/DlgPromt.h"
#include "core/Options.h"
#include "extras/AboutDlg.h"
#include "extras/DialogUnits.h"
#include "extras/DlgSplash.h"
#include "extras/StaticTransparent.h"

namespace wavoria {
namespace {

std::string Describe(const QWidget* w, const QString& text)
{
    return (w->metaObject()->className() + QStringLiteral(" \"") + text + QStringLiteral("\"")).toStdString();
}

QStyleOptionButton ButtonOption(const QAbstractButton* b)
{
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    if (const auto* push = qobject_cast<const QPushButton*>(b)) {
        if (push->autoDefault() || push->isDefault()) opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (push->isDefault()) opt.features |= QStyleOptionButton::DefaultButton;
    }
    return opt;
}

// Where a control paints its text and how much room that text needs, for
// each kind of text-bearing control the dialogs use. Empty when the control
// shows no text of its own (picture buttons show a picture).
struct TextRoom {
    QString Text;
    QRect Area;  // in the control's coordinates
    int Width = 0;
    int Height = 0;
};

std::vector<TextRoom> RoomsOf(const QWidget* w)
{
    const QFontMetrics fm(w->font());
    std::vector<TextRoom> rooms;
    if (const auto* box = qobject_cast<const QCheckBox*>(w)) {
        const QStyleOptionButton opt = ButtonOption(box);
        rooms.push_back({box->text(), w->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box),
                         fm.horizontalAdvance(box->text()), fm.height()});
    } else if (dynamic_cast<const CPictureButton*>(w)) {
    } else if (const auto* button = qobject_cast<const QPushButton*>(w)) {
        const QStyleOptionButton opt = ButtonOption(button);
        rooms.push_back({button->text(), w->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button),
                         fm.horizontalAdvance(button->text()), fm.height()});
    } else if (const auto* group = qobject_cast<const QGroupBox*>(w)) {
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = group->title();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        opt.lineWidth = 1;
        opt.textAlignment = group->alignment();
        // The title's place is laid out for its text; it must stay inside the frame.
        const QRect frame = w->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxFrame, group);
        const QRect label = w->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
        rooms.push_back({group->title(), frame.intersected(w->rect()), label.width(), 0});
        rooms.back().Area.setLeft(label.left());
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.lineWidth = edit->hasFrame() ? w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        opt.features = QStyleOptionFrame::None;
        const QRect contents = w->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
        // A line edit keeps one pixel free on each side of its text.
        rooms.push_back(
            {edit->text(), contents.adjusted(1, 0, -1, 0), fm.horizontalAdvance(edit->text()), fm.height()});
    } else if (const auto* label = qobject_cast<const CStaticTransparent*>(w)) {
        const QFontMetrics lfm(label->LabelFont());
        if (label->WordWrap()) {
            const int lines = int(SplitLabelLines(label->Text(), lfm, label->width()).size());
            rooms.push_back({label->Text(), label->contentsRect(), 0, lines * lfm.height()});
        } else {
            rooms.push_back({label->Text(), label->contentsRect(), lfm.horizontalAdvance(label->Text()), lfm.height()});
        }
    }
    return rooms;
}

// Every text-bearing control under window: its text fits its text area, the
// control lies inside the window and does not overlap a sibling that bears a
// text too (a group box holds others and is left out of that).
void ExpectTextsFit(const QWidget* window)
{
    const QList<QWidget*> children = window->findChildren<QWidget*>();
    int texts = 0;
    for (const QWidget* w : children) {
        for (const TextRoom& room : RoomsOf(w)) {
            if (room.Text.isEmpty()) continue;
            ++texts;
            SCOPED_TRACE(Describe(w, room.Text));
            EXPECT_LE(room.Width, room.Area.width()) << "the text is cut at the right";
            EXPECT_LE(room.Height, qMax(room.Area.height(), 0) + (qobject_cast<const QGroupBox*>(w) ? 0 : 2))
                << "the text is cut at the bottom";
            EXPECT_TRUE(window->rect().contains(w->geometry())) << "the control reaches out of the window";
            if (qobject_cast<const QGroupBox*>(w)) continue;
            for (const QWidget* other : children) {
                if (other == w || other->parentWidget() != w->parentWidget() || qobject_cast<const QGroupBox*>(other))
                    continue;
                if (RoomsOf(other).empty()) continue;
                EXPECT_FALSE(w->geometry().intersects(other->geometry()))
                    << "overlaps " << Describe(other, other->accessibleName());
            }
        }
    }
    EXPECT_GT(texts, 0) << "no text-bearing control was found";
}

// Each size and place a dialog defines is where a control starts: it may
// grow for its text, never shrink.
void ExpectAtLeast(const QWidget* w, const QSize& defined)
{
    EXPECT_GE(w->width(), defined.width());
    EXPECT_GE(w->height(), defined.height());
}

TEST(TextsFit, OptionsDialog)
{
    CDlgPreferencies dlg;
    Options options;
    options.ItemHeight = 40;
    options.AudioMs = 9000;
    dlg.Prepare(options);
    ExpectTextsFit(&dlg);
    ExpectAtLeast(&dlg, DialogUnitsToPixels(316, 221));
    ExpectAtLeast(dlg.PlaybackOnClickBox(), DialogUnitsToPixels(100, 10));
    ExpectAtLeast(dlg.OnePathBox(), DialogUnitsToPixels(141, 10));
    ExpectAtLeast(dlg.PlaybackOnMoveBox(), DialogUnitsToPixels(140, 10));
    // The move box stands below the click box, above the file types.
    EXPECT_LT(dlg.PlaybackOnClickBox()->geometry().bottom(), dlg.PlaybackOnMoveBox()->y());
    EXPECT_LT(dlg.PlaybackOnMoveBox()->geometry().bottom(), dlg.TypeBox(0)->y());
    ExpectAtLeast(dlg.ReopenBox(), DialogUnitsToPixels(150, 10));
    EXPECT_LT(dlg.OnePathBox()->geometry().bottom(), dlg.ReopenBox()->y());
    EXPECT_LE(dlg.ReopenBox()->geometry().right(), dlg.width());
    EXPECT_LT(dlg.PlaybackOnMoveBox()->geometry().right(), dlg.ReopenBox()->x());
    // Left to right as laid out: the two switches, then the three file types.
    EXPECT_LT(dlg.PlaybackOnClickBox()->geometry().right(), dlg.OnePathBox()->x());
    EXPECT_LT(dlg.TypeBox(0)->geometry().right(), dlg.TypeBox(1)->x());
    EXPECT_LT(dlg.TypeBox(1)->geometry().right(), dlg.TypeBox(2)->x());
}

TEST(TextsFit, PropertiesDialog)
{
    CDlgDataRecordProperty dlg;
    ExpectTextsFit(&dlg);
    ExpectAtLeast(&dlg, DialogUnitsToPixels(394, 124));
}

TEST(TextsFit, PromptDialog)
{
    CDlgPromt dlg;
    ExpectTextsFit(&dlg);
    ExpectAtLeast(&dlg, DialogUnitsToPixels(316, 38));
    EXPECT_LT(dlg.OkButton()->geometry().right(), dlg.CancelButton()->x());
}

TEST(TextsFit, AboutBox)
{
    CAboutDlg dlg;
    ASSERT_FALSE(dlg.VersionLabel()->Text().isEmpty());
    ASSERT_FALSE(dlg.NoticeLabel()->Text().isEmpty());
    ExpectTextsFit(&dlg);
    ExpectAtLeast(&dlg, CAboutDlg::DialogSize());
}

// The texts the scan shows in the progress window's top and middle lines.
TEST(TextsFit, ProgressWindow)
{
    const char* const middle[] = {"Scan - Thread ready, browse folders", "browse folders ready", "List Update"};
    for (const char* text : middle) {
        SCOPED_TRACE(text);
        CDlgSplash splash;
        ASSERT_TRUE(splash.Create(nullptr));
        splash.SetTopLine(QStringLiteral("Scanning - press ESC to cancel"));
        splash.SetMiddleLine(QString::fromLatin1(text));
        splash.SetBottomLine(QStringLiteral("kick.wav"));
        ExpectTextsFit(splash.Window());
        ExpectAtLeast(splash.Window(), CDlgSplash::WindowSize());
    }
}

// A font much larger than the layout's makes every dialog grow: the texts
// still fit, rows keep their order and the window keeps its controls inside.
TEST(TextsFit, ALargerFontGrowsTheDialogsAroundTheirTexts)
{
    const QFont normal = QApplication::font();
    QFont large = normal;
    large.setPointSizeF(normal.pointSizeF() * 1.25);
    QApplication::setFont(large);
    {
        CDlgPreferencies options;
        Options o;
        options.Prepare(o);
        CDlgPromt prompt;
        CDlgDataRecordProperty properties;
        CAboutDlg about;
        const struct {
            const char* Name;
            QWidget* Dialog;
            QSize Defined;
        } cases[] = {{"options", &options, DialogUnitsToPixels(316, 221)},
                     {"prompt", &prompt, DialogUnitsToPixels(316, 38)},
                     {"properties", &properties, DialogUnitsToPixels(394, 124)},
                     {"about", &about, CAboutDlg::DialogSize()}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Name);
            ExpectTextsFit(c.Dialog);
            ExpectAtLeast(c.Dialog, c.Defined);
        }
        EXPECT_GT(options.width(), DialogUnitsToPixelsX(316)) << "the options dialog needs more room";
        EXPECT_LT(prompt.OkButton()->geometry().right(), prompt.CancelButton()->x());
        EXPECT_LT(options.OnePathBox()->geometry().right(), options.width());
    }
    QApplication::setFont(normal);
}

}  // namespace
}  // namespace wavoria
