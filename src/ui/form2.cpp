/*
 * Builds the About window from its layout table, colours it, and makes three labels clickable by
 * filtering their mouse events. A left-button release on one of them opens a page through the
 * Shell or closes the window. Closing emits left, which Form1 uses to take input again, and then
 * the window deletes itself, so a plain pointer to it must not be kept.
 */
#include "ui/form2.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

#include "options/about_texts.h"
#include "ports/shell.h"
#include "ui/control_builder.h"
#include "ui/form2_layout.h"
#include "ui/ui_look.h"

namespace mp3tohtml {

namespace {

// Sets two pairs of roles because labels draw with WindowText and Window, line edits with Text and
// Base.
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

Form2::Form2(Shell& shell) : shell_(shell) {
  setObjectName(QStringLiteral("Form2"));
  setWindowTitle(QStringLiteral("About"));
  setAttribute(Qt::WA_DeleteOnClose);
  const Twips twips = Twips::forScreen();
  setUpWindow(this, WindowKind::toolWithoutClose, twips.size(kForm2Width, kForm2Height));
  buildControls(this, kForm2Layout, twips);
  m_Label1 = findChild<QLabel*>(QStringLiteral("Label1"));
  m_Label2 = findChild<QLabel*>(QStringLiteral("Label2"));
  m_Label3 = findChild<QLabel*>(QStringLiteral("Label3"));
  m_Label4 = findChild<QLabel*>(QStringLiteral("Label4"));
  m_Label5 = findChild<QLabel*>(QStringLiteral("Label5"));
  m_Text1 = findChild<QLineEdit*>(QStringLiteral("Text1"));

  paint(this, Qt::black, Qt::white);
  m_Label1->setAutoFillBackground(false);
  m_Label3->setAutoFillBackground(false);
  paint(m_Label2, Qt::red, Qt::white);
  // Has to follow paint, which turns filling on; a filled label would cover the text beneath it.
  m_Label2->setAutoFillBackground(false);  // lies on the dedication's second line
  m_Label2->setFont(compactFont(12.0));
  m_Text1->setFrame(false);
  paint(m_Text1, Qt::black, Qt::white);
  paint(m_Label4, Qt::green, Qt::black);
  paint(m_Label5, Qt::blue, Qt::black);
  for (QLabel* link : {m_Label2, m_Label4, m_Label5}) {
    link->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so its events are routed through eventFilter.
    link->installEventFilter(this);
  }
}

bool Form2::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::MouseButtonRelease ||
      static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
    return QWidget::eventFilter(watched, event);
  }
  if (watched == m_Label2) shell_.openUrl(kChatClientPage);
  if (watched == m_Label4) shell_.openUrl(kAuthorHomePage);
  // Deletion on close is deferred to the event loop, so returning from here is still valid.
  if (watched == m_Label5) close();
  return true;
}

void Form2::closeEvent(QCloseEvent* event) {
  // " Close", or the window manager closing it all the same.
  emit left();
  event->accept();
}

}  // namespace mp3tohtml
