#pragma once
// The exit pop-up: OK leaves (quits from the main menu, else goes one scene back), Cancel closes.

#include "front_end/pop_up.h"
#include "platform/core/ref.h"
#include "platform/ui/button.h"

class ExitPopUp : public PopUp {
public:
    // Set by the template.
    Engine::Ref<Engine::Button> okButton;
    Engine::Ref<Engine::Button> cancelButton;

    void Start() override;

private:
    void OnOkButtonClicked();
};
