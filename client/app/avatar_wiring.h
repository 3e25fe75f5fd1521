#pragma once
// The user's avatar on screen: a double-click on `头像框` opens "个人头像修改", whose
// `修改头像` hands the address to the AvatarChanger; a picture that arrived shows round in
// the left strip, its address goes to `标签1` (saved as pz.ini "头像"), and the status line
// says how the change went. The saved address is fetched at start-up.
//
// GUI thread only.

#include <QObject>

#include <functional>
#include <string>

#include "client/app/main_controls.h"
#include "client/extras/avatar_changer.h"

namespace quilla::client {

class AvatarWiring : public QObject {
  Q_OBJECT

 public:
  // `window` is the main window (the avatar window's owner and anchor).
  AvatarWiring(MainControls& controls, QWidget& window, WorkerHost host,
               PictureFetch fetch = &FetchPicture, QObject* parent = nullptr);

  // Start-up: the address that pz.ini "头像" holds.
  void LoadSaved(const std::string& address) { changer_.LoadSaved(address); }

  const AvatarChanger& changer() const { return changer_; }

 private:
  void Apply(const AvatarUpdate& update);

  MainControls& c_;
  AvatarChanger changer_;
};

}  // namespace quilla::client
