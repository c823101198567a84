/*
 * Refuses user input by filtering events on the application object, which sees the events meant
 * for any object before that object gets them. The constructor installs the filter and the
 * destructor removes it, so input is refused for exactly the lifetime of a UserInputRefusal. Only
 * the event types in kUserInput are dropped. Painting, timers, close requests and the queued calls
 * of a background run still get through.
 */
#include "gui/input_refusal.h"

#include <algorithm>
#include <iterator>

#include <QCoreApplication>
#include <QEvent>

namespace corvelle {
namespace {

// Clicks, keys and shortcuts, wheel turns, touch, pen and gestures, and
// drops (a line edit would take dropped text).
constexpr QEvent::Type kUserInput[] = {QEvent::MouseButtonPress,
                                       QEvent::MouseButtonRelease,
                                       QEvent::MouseButtonDblClick,
                                       QEvent::Wheel,
                                       QEvent::KeyPress,
                                       QEvent::KeyRelease,
                                       QEvent::ShortcutOverride,
                                       QEvent::Shortcut,
                                       QEvent::ContextMenu,
                                       QEvent::InputMethod,
                                       QEvent::TouchBegin,
                                       QEvent::TouchUpdate,
                                       QEvent::TouchEnd,
                                       QEvent::TouchCancel,
                                       QEvent::TabletPress,
                                       QEvent::TabletRelease,
                                       QEvent::NativeGesture,
                                       QEvent::Gesture,
                                       QEvent::DragEnter,
                                       QEvent::DragMove,
                                       QEvent::Drop};

}  // namespace

// Installs on the application object rather than on a window, so every widget is covered,
// including windows opened later.
UserInputRefusal::UserInputRefusal() { QCoreApplication::instance()->installEventFilter(this); }

UserInputRefusal::~UserInputRefusal() { QCoreApplication::instance()->removeEventFilter(this); }

bool UserInputRefusal::eventFilter(QObject* watched, QEvent* event) {
  // Returning true swallows the event, so the target never sees it. The list is searched linearly
  // on each event.
  if (std::find(std::begin(kUserInput), std::end(kUserInput), event->type()) !=
      std::end(kUserInput))
    return true;
  // Any other type goes on to its target as usual.
  return QObject::eventFilter(watched, event);
}

}  // namespace corvelle
