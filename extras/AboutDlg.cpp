/*
 * Shows a fixed-size About dialog over a bitmap background, with two picture buttons and two text
 * lines filled from the version strings. CPictureButton paints itself entirely, so its caption
 * serves as the accessible name and is not drawn. Positions come from static functions that turn
 * dialog units into pixels. OK accepts the dialog, while the home page button opens a browser and
 * leaves the dialog open.
 */
#include "extras/AboutDlg.h"

#include <QDesktopServices>
#include <QPaintEvent>
#include <QPainter>
#include <QUrl>

#include "extras/DialogUnits.h"
#include "resources/Pictures.h"

namespace wavoria {

CPictureButton::CPictureButton(const QString& caption, const QPixmap& picture, QWidget* parent)
    : QPushButton(caption, parent), picture_(picture)
{
    setAccessibleName(caption);
}

void CPictureButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    const bool down = isDown() || isChecked();

    // A raised edge (sunken while pressed) around the picture.
    p.fillRect(r, palette().button());
    const QColor light = palette().light().color();
    const QColor dark = palette().shadow().color();
    p.setPen(down ? dark : light);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    // This pair is drawn last, so the corners it shares with the first, top right and bottom left,
    // take its colour.
    p.setPen(down ? light : dark);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());

    if (!picture_.isNull()) {
        const QRect inside = r.adjusted(1, 1, -1, -1);
        // Shrinks a picture that is too large but does not enlarge a small one: 200 x 50 in a
        // space of 100 x 40 becomes 100 x 25, centred.
        QSize size = picture_.size();
        if (size.width() > inside.width() || size.height() > inside.height())
            size.scale(inside.size(), Qt::KeepAspectRatio);
        QRect place(QPoint(0, 0), size);
        place.moveCenter(inside.center());
        if (down) place.translate(1, 1);
        p.drawPixmap(place, picture_);
    }

    if (hasFocus()) {
        QPen dots(QColor(255, 255, 255), 1, Qt::DotLine);
        p.setPen(dots);
        p.setBrush(Qt::NoBrush);
        // A one-pixel pen draws an outline one pixel wider and higher than the rectangle, hence
        // -4: on a button 50 pixels wide it runs from 3 to 46, three pixels clear on both sides.
        p.drawRect(r.adjusted(3, 3, -4, -4));
    }
}

// Reads the program's own strings; the other constructor does the work with whatever strings it is
// given.
CAboutDlg::CAboutDlg(QWidget* parent) : CAboutDlg(ReadVersionStrings(), parent) {}

CAboutDlg::CAboutDlg(const QStringList& versionStrings, QWidget* parent)
    : QDialog(parent), background_(LoadBitmap(kBitmapBackground))
{
    setWindowTitle(QStringLiteral("About Wavoria"));
    setFixedSize(DialogSize());
    // Qt then skips its own erasing before a paint, which suits only a dialog that has a picture
    // to cover it.
    if (!background_.IsNull()) setAttribute(Qt::WA_OpaquePaintEvent);

    // Created in tab order: OK first, so it also gets the first focus.
    ok_ = new CPictureButton(QStringLiteral("OK"), LoadBitmap(kBitmapOkButton), this);
    ok_->setGeometry(OkButtonRect());
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    homePage_ = new CPictureButton(QStringLiteral("go to wavoria hompage"), LoadBitmap(kBitmapHomePageButton), this);
    homePage_->setGeometry(HomePageButtonRect());
    connect(homePage_, &QPushButton::clicked, this, &CAboutDlg::OnHomePage);

    versionLabel_ = new CStaticTransparent(this);
    versionLabel_->setObjectName(QStringLiteral("VersionLabel"));
    versionLabel_->setGeometry(VersionLabelRect());
    versionLabel_->SetWordWrap(false);
    versionLabel_->SetText(GetVersionString(versionStrings, kVersionProductName) + QStringLiteral(" Version ") +
                           GetVersionString(versionStrings, kVersionProductVersion));

    noticeLabel_ = new CStaticTransparent(this);
    noticeLabel_->setObjectName(QStringLiteral("NoticeLabel"));
    noticeLabel_->setGeometry(NoticeLabelRect());
    noticeLabel_->SetWordWrap(false);
    noticeLabel_->SetText(GetVersionString(versionStrings, kVersionLegalCopyright));
    // The notice's text is the program's own; the licence it is under (that
    // of aubio and qm-dsp, which it is built on) shows beside it.
    noticeLabel_->setToolTip(QStringLiteral("Wavoria is free software: you can share and change it under the GNU "
                                            "General Public License, version 3 or any later version."));

    // The buttons show pictures; only the labels' texts ask for room.
    FitTexts(this, {versionLabel_, noticeLabel_});

    ok_->setFocus();
}

QSize CAboutDlg::DialogSize()
{
    // Leaves a margin of 7 units around the controls: the labels and OK end at 239 = 246 - 7, the
    // buttons at 88 = 95 - 7.
    return DialogUnitsToPixels(246, 95);
}

QRect CAboutDlg::OkButtonRect()
{
    return DialogUnitsToPixels(189, 74, 50, 14);
}

QRect CAboutDlg::HomePageButtonRect()
{
    return DialogUnitsToPixels(7, 74, 118, 14);
}

QRect CAboutDlg::NoticeLabelRect()
{
    return DialogUnitsToPixels(7, 7, 232, 14);
}

QRect CAboutDlg::VersionLabelRect()
{
    // Starts one unit below the notice, which ends at 7 + 14 = 21.
    return DialogUnitsToPixels(7, 22, 232, 17);
}

void CAboutDlg::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    background_.Paint(p, size(), event->rect());
}

void CAboutDlg::OnHomePage()
{
    // A browser that cannot be started goes unreported.
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kHomePageAddress)));
}

}  // namespace wavoria
