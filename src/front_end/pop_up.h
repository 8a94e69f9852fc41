#pragma once
// Base of every pop-up: the same closing animation for all. A pop-up's template is a root with a
// rect transform, a backdrop image and the behaviour; its first child is the panel.

#include "platform/core/behaviour.h"

class PopUp : public Engine::Behaviour {
public:
    PopUp();
    // Fades the backdrop out, bounces the panel down to nothing, and removes the pop-up 0.4 s
    // later (scaled time).
    void OnCloseButtonClicked();

private:
    Engine::Routine ClosePopUp();
};
