#pragma once
// The sound manager as every scene places it: an object "SoundManager" with a looping music
// source, an effects source and the game's clips from assets/music and assets/sounds. Put one
// in each scene; the first survives the loads and later ones remove themselves (SoundManager).
//
// The audio device must be open (the app opens it before the first scene); when it is not, an
// error says so and the manager is made without clips, so the scene still runs, silently.

namespace Engine {
class GameObject;
}

namespace Scenes {

Engine::GameObject& CreateSoundManager();

} // namespace Scenes
