/*
 * Turns the spinner by a fixed step per frame, without frame time: 360 frames make a full turn,
 * six seconds at 60 frames a second.
 */
#include "front_end/flow/loader_script.h"

#include "platform/core/transform.h"

void LoaderScript::Update() {
    transform().Rotate({0.0f, 0.0f, -1.0f});
}
