#pragma once
// The sound pieces as the scenes place them (src/sound says what each one does), with the clips
// of assets/sounds and assets/music. Without an open audio device they are made without clips
// and stay silent (the sound manager already says the device is closed).

class LevelManager;

namespace Engine {
class GameObject;
}

namespace Scenes {

// The chase music cue, the level's event sounds, the engine hum and the police sirens.
Engine::GameObject& AddLevelSounds(LevelManager& manager);
// The calm cue of the menus.
Engine::GameObject& AddMenuMusic();
// The reward clip when a rewarded advert pays out.
Engine::GameObject& AddRewardSound();

} // namespace Scenes
