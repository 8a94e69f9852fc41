#pragma once
// The managers that live for the whole run: the advert configuration's APIManager, the
// AdManager and the SoundManager. The splash makes them; a scene started on its own (the app's
// --scene, a test) makes those still missing before anything else, so it runs as it does after
// the splash. Both register the pop-up templates first: the ad manager takes the "PopUps/"
// folder before its first frame.

namespace Scenes {

// Registers the front end's and the adverts' pop-up templates ("PopUps/...").
void RegisterAllPopUpTemplates();

// Each manager whose Instance is absent, as the splash places it: "APIManager", "AdManager",
// "SoundManager" (in that order).
void CreateMissingPersistentManagers();

} // namespace Scenes
