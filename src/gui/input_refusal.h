// The user's input refused for a while: as long as a UserInputRefusal
// lives, the application drops every click, key, wheel turn, touch and drop
// before it reaches a window, so that a window can go on painting while it
// refuses to be used. Close requests are no input: a window that must refuse
// them too does so in its close handler.
#pragma once

#include <QObject>

class QEvent;

namespace corvelle {

class UserInputRefusal : public QObject {
  Q_OBJECT

 public:
  // Starts refusing; needs the application object. Call on its thread.
  UserInputRefusal();
  // Stops refusing.
  ~UserInputRefusal() override;
  UserInputRefusal(const UserInputRefusal&) = delete;
  UserInputRefusal& operator=(const UserInputRefusal&) = delete;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace corvelle
