#pragma once
// The game's interface pictures, drawn in code at first use and kept for the process: the same
// call always returns the same sprite, so "shows SoundOn" is a plain comparison. The look is
// bright and rounded with soft shadows (buttons are sliced: any size keeps round ends).

#include "platform/core/color.h"
#include "platform/ui/sprite.h"

namespace Engine::UiArt {

enum class Palette { Green, Blue, Orange, Red, Purple, Grey, Yellow };

enum class Icon { Play, Close, Home, Settings, Shop, Share, Star, Back, Check };

// A rounded button face with a vertical gradient, a darker lip and a drop shadow. Sliced; its
// border leaves 60 units at each edge, so draw it at least 120 units tall.
Sprite Button(Palette palette);
// A light rounded panel with a soft shadow, for pop-ups and menus. Sliced.
Sprite Panel();
// A full-screen background: a vertical gradient of the palette with soft diagonal bands.
Sprite Backdrop(Palette palette);
// Round switch pictures for the settings pop-up: a speaker or a note on green when on, greyed
// with a red slash when off.
Sprite SoundSwitch(bool on);
Sprite MusicSwitch(bool on);
// A white symbol on a clear square, to lay over a button.
Sprite IconSprite(Icon icon);
// A ring with a fading tail, for loading screens (spin it).
Sprite Spinner();

Color PaletteColor(Palette palette);

} // namespace Engine::UiArt
