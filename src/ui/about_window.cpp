/*
 * Builds a fixed dialog from its layout table, then colours it and turns three of its labels into
 * links. Labels have no click signal, so the dialog installs itself as their event filter and acts
 * on the mouse release. Two of the links open a page through the shell and the third dismisses the
 * dialog, which then deletes itself.
 */
#include "ui/about_window.h"

#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "options/about_texts.h"
#include "ports/shell.h"
#include "ui/about_window_layout.h"
#include "ui/control_builder.h"
#include "ui/control_table.h"
#include "ui/ui_look.h"

namespace mp3tohtml {

namespace {

// Sets two pairs of roles because a label draws with WindowText on Window and a line edit with
// Text on Base. It also turns the background fill on, so a widget that is to stay transparent must
// have the fill turned off after this call.
void paint(QWidget* widget, Qt::GlobalColor text, Qt::GlobalColor background) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  palette.setColor(QPalette::Window, background);
  palette.setColor(QPalette::Base, background);
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

}  // namespace

AboutWindow::AboutWindow(Shell& shell) : shell_(shell) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("About"));
  setAttribute(Qt::WA_DeleteOnClose);
  const Twips twips = Twips::forScreen();
  setUpWindow(this, WindowKind::toolWithoutClose, twips.size(kAboutWindowWidth, kAboutWindowHeight));
  buildControls(this, kAboutWindowLayout, twips);
  m_chatClientLink = findControl<QLabel>(this, kAboutControls.chatClientLink);
  m_homePageLink = findControl<QLabel>(this, kAboutControls.homePageLink);
  m_closeLink = findControl<QLabel>(this, kAboutControls.close);
  auto* contact = findControl<QLineEdit>(this, kAboutControls.contact);

  paint(this, Qt::black, Qt::white);
  // Without a fill of their own, these labels let the window's white show through.
  findControl<QLabel>(this, kAboutControls.dedication)->setAutoFillBackground(false);
  findControl<QLabel>(this, kAboutControls.credits)->setAutoFillBackground(false);
  paint(m_chatClientLink, Qt::red, Qt::white);
  m_chatClientLink->setAutoFillBackground(false);  // lies on the dedication's second line
  m_chatClientLink->setFont(compactFont(12.0));
  contact->setFrame(false);
  paint(contact, Qt::black, Qt::white);
  paint(m_homePageLink, Qt::green, Qt::black);
  paint(m_closeLink, Qt::blue, Qt::black);
  for (QLabel* link : {m_chatClientLink, m_homePageLink, m_closeLink}) {
    link->setCursor(Qt::PointingHandCursor);
    link->installEventFilter(this);
  }
}

bool AboutWindow::eventFilter(QObject* watched, QEvent* event) {
  // Presses, other buttons and all other events keep their usual handling.
  if (event->type() != QEvent::MouseButtonRelease || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
    return QDialog::eventFilter(watched, event);
  }
  if (watched == m_chatClientLink) shell_.openUrl(kChatClientPage);
  if (watched == m_homePageLink) shell_.openUrl(kAuthorHomePage);
  if (watched == m_closeLink) reject();
  // The release is used up here, so the label itself does not get it.
  return true;
}

}  // namespace mp3tohtml
