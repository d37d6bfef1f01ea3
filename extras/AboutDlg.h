#pragma once

#include <QDialog>
#include <QPixmap>
#include <QPushButton>
#include <QStringList>

#include "extras/StaticTransparent.h"
#include "extras/StretchedPicture.h"
#include "extras/VersionStrings.h"

namespace wavoria {

// The product's home page, opened by the about box's home-page button.
inline constexpr char kHomePageAddress[] = "https://wavoria.example.org/";

// A push button that shows a picture instead of its caption. The caption stays
// the button's text and accessible name.
class CPictureButton : public QPushButton {
public:
    CPictureButton(const QString& caption, const QPixmap& picture, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

// The modal about box: the background picture, the product name and version
// and the legal notice in white over it, an OK button and a button that opens
// the home page in the user's web browser.
class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    // The same with the given table of version strings instead of the program's.
    explicit CAboutDlg(const QStringList& versionStrings, QWidget* parent = nullptr);

    CPictureButton* OkButton() const { return ok_; }
    CPictureButton* HomePageButton() const { return homePage_; }
    CStaticTransparent* VersionLabel() const { return versionLabel_; }
    CStaticTransparent* NoticeLabel() const { return noticeLabel_; }

    // Size of the box and places of its controls, in pixels.
    static QSize DialogSize();
    static QRect OkButtonRect();
    static QRect HomePageButtonRect();
    static QRect NoticeLabelRect();
    static QRect VersionLabelRect();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnHomePage();

    StretchedPicture background_;
    CPictureButton* ok_ = nullptr;
    CPictureButton* homePage_ = nullptr;
    CStaticTransparent* versionLabel_ = nullptr;
    CStaticTransparent* noticeLabel_ = nullptr;
};

}  // namespace wavoria
