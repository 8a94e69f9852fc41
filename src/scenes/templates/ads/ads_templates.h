#pragma once
// The templates of the three in-house advert pop-ups, as an editor would author them:
//   "PopUps/BannerAdPopUp"          a strip (100 units high along the bottom as authored) whose
//                                   root carries the tag "BannerAdPopUp"; the whole strip opens
//                                   the advertised page
//   "PopUps/InterstitialAdPopUp"    a dimmed screen and a tall panel with the picture (a tap
//                                   opens the advertised page) and a close button
//   "PopUps/AvailableOnStorePopUp"  a dimmed screen and a panel with the notice's title,
//                                   message, an open button and a "Not now" button
// Full-screen ones start with a clear backdrop and the panel scaled to nothing, so the
// presenter's entrance tweens pop them in.

namespace Scenes {

void RegisterAdTemplates();

} // namespace Scenes
