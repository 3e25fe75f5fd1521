/*
 * Links the avatar box to an AvatarChanger. A double-click opens the avatar window, whose apply
 * callback hands the entered address to the changer. Each AvatarUpdate the changer reports is
 * copied onto the picture box, the address label and the status line.
 */
#include "client/app/avatar_wiring.h"

#include <QImage>

#include "client/extras/avatar_window.h"

namespace quilla::client {

AvatarWiring::AvatarWiring(MainControls& controls, QWidget& window, WorkerHost host,
                           PictureFetch fetch, QObject* parent)
    : QObject(parent),
      c_(controls),
      changer_(std::move(host), [this](const AvatarUpdate& update) { Apply(update); },
               std::move(fetch)) {
  connect(c_.avatar, &AvatarBox::DoubleClicked, this, [this, &window] {
    OpenAvatarWindow(window, {.apply = [this](const std::string& address) {
                                changer_.Apply(address);
                              },
                              .open_url = {}});
  });
}

// Only the flagged parts are refreshed, so an update that carries only a status text leaves the
// picture and the label alone.
void AvatarWiring::Apply(const AvatarUpdate& u) {
  if (u.picture_changed) {
    const std::string& png = changer_.picture();
    // The stored bytes go through QImage::fromData, which detects the format itself; bytes it
    // cannot decode give a null image.
    c_.avatar->SetPicture(
        QImage::fromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size())));
  }
  if (u.address_changed) c_.avatar_url_label->setText(QString::fromStdString(changer_.address()));
  if (u.status_text) c_.status_line->setText(QString::fromStdString(*u.status_text));
}

}  // namespace quilla::client
