// Which graphic a tap reaches, and what a tap does to buttons.

#include "ui_fixture.h"

#include <gtest/gtest.h>

namespace {

using Engine::Button;
using Engine::GameObject;
using Engine::Graphic;
using Engine::Image;

// Tests here ask the raycast directly which graphic lies on top, or send touches through whole
// frames and count the clicks that reach the buttons. Positions are in screen pixels from the
// lower-left corner, while sizes and offsets of rects are in canvas units, two to a pixel on this
// screen.
class RaycastTest : public Testing::UiTest {
protected:
    // The screen's centre: every default-placed rect covers it.
    const glm::vec2 centre{270, 480};
};

// Hits follow drawing order: a parent, then its children, then the next sibling, with the last
// drawn on top. The order at the start is First, Child, Second, so Second wins although Child is
// deeper.
TEST_F(RaycastTest, LaterSiblingsAndDeeperChildrenAreOnTop) {
    GameObject *first = nullptr, *second = nullptr, *child = nullptr;
    LoadScene([&] {
        GameObject& canvas = MakeCanvas("Canvas");
        first = &MakeRect(canvas, "First", {400, 400});
        first->AddComponent<Image>();
        second = &MakeRect(canvas, "Second", {400, 400});
        second->AddComponent<Image>();
        child = &MakeRect(*first, "Child", {100, 100});
        child->AddComponent<Image>();
    });
    EXPECT_EQ(&Engine::Ui::Raycast(centre)->gameObject(), second);
    // Moving the first to the end puts it, and its child above it, on top.
    first->transform().SetAsLastSibling();
    EXPECT_EQ(&Engine::Ui::Raycast(centre)->gameObject(), child);
    // The list runs from the top down: Child, First, Second. The canvas has no graphic of its own
    // and does not appear.
    const auto all = Engine::Ui::RaycastAll(centre);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(&all[1]->gameObject(), first);
    // 60 pixels to the right leaves the child, which reaches 25 from the centre, but not the
    // first, which reaches 100.
    EXPECT_EQ(&all[2]->gameObject(), second);
    // Outside the child but inside the first.
    EXPECT_EQ(&Engine::Ui::Raycast(centre + glm::vec2(60, 0))->gameObject(), first);
    // Back to First, Child, Second: the child goes beneath the second together with its parent.
    first->GetComponent<Engine::RectTransform>()->SetAsFirstSibling();
    EXPECT_EQ(&Engine::Ui::Raycast(centre)->gameObject(), second);
}

TEST_F(RaycastTest, HigherSortingOrderWinsAndCameraCanvasesLieBeneathOverlays) {
    GameObject *low = nullptr, *high = nullptr, *withCamera = nullptr;
    LoadScene([&] {
        high = &MakeRect(MakeCanvas("High", 5), "HighImage");
        high->AddComponent<Image>();
        low = &MakeRect(MakeCanvas("Low", 1), "LowImage");
        low->AddComponent<Image>();
        // The highest order of the three, so that this canvas would win if order alone decided.
        GameObject& cameraCanvas = MakeCanvas("Camera", 100);
        withCamera = &MakeRect(cameraCanvas, "CameraImage");
        withCamera->AddComponent<Image>();
        auto& canvas = *cameraCanvas.GetComponent<Engine::Canvas>();
        canvas.SetRenderMode(Engine::RenderMode::ScreenSpaceCamera);
        // Stands in for a camera: any component of the renderer's.
        canvas.SetWorldCamera(&cameraCanvas.transform());
    });
    EXPECT_EQ(&Engine::Ui::Raycast(centre)->gameObject(), high);
    // Below Low's order of 1, so the two overlays change places while the camera canvas stays
    // beneath both.
    high->transform().parent()->gameObject().GetComponent<Engine::Canvas>()->SetSortingOrder(0);
    EXPECT_EQ(&Engine::Ui::Raycast(centre)->gameObject(), low);
    // Camera mode without a camera draws, and takes taps, as an overlay.
    auto& cameraCanvas =
        *withCamera->transform().parent()->gameObject().GetComponent<Engine::Canvas>();
    // Now an overlay like the others, it is compared by its order, and 100 beats 1.
    cameraCanvas.SetWorldCamera(nullptr);
    EXPECT_EQ(&Engine::Ui::Raycast(centre)->gameObject(), withCamera);
}

// Goes through the ways to let a tap past a covering image one at a time, undoing each before the
// next, so that each click is owed to a single change.
TEST_F(RaycastTest, AnImageThatTakesTapsBlocksEverythingBeneath) {
    Button* button = nullptr;
    Image* cover = nullptr;
    int clicks = 0;
    LoadScene([&] {
        GameObject& canvas = MakeCanvas("Canvas");
        button = &MakeButton(canvas, "Button");
        // Order 20 puts the cover's canvas above the button's, which is made without an order of
        // its own.
        GameObject& overlay = MakeRect(MakeCanvas("Fader", 20), "Overlay");
        overlay.GetComponent<Engine::RectTransform>()->Stretch();
        cover = &overlay.AddComponent<Image>();
        cover->SetColor(Engine::Color::Clear()); // a fade overlay, not yet darkened
    });
    button->onClick.AddListener([&] { ++clicks; });
    Tap(centre);
    EXPECT_EQ(clicks, 0) << "a transparent overlay still takes the tap";
    cover->SetRaycastTarget(false);
    Tap(centre);
    EXPECT_EQ(clicks, 1);
    // Takes taps again, so only the disabled component can explain the next click.
    cover->SetRaycastTarget(true);
    cover->SetEnabled(false);
    Tap(centre);
    EXPECT_EQ(clicks, 2);
    // A canvas without a raycaster shows its images but lets taps through.
    cover->SetEnabled(true);
    // Destroys just the raycaster component; the image stays enabled and a raycast target.
    Engine::Destroy(*cover->gameObject()
                         .transform()
                         .parent()
                         ->gameObject()
                         .GetComponent<Engine::GraphicRaycaster>());
    Tap(centre);
    EXPECT_EQ(clicks, 3);
}

// Covers where a touch goes down and where it comes up, first with whole taps and then frame by
// frame to watch the pressed state.
TEST_F(RaycastTest, ATapIsDownAndUpOnTheSameButton) {
    Button *left = nullptr, *right = nullptr;
    int leftClicks = 0, rightClicks = 0;
    LoadScene([&] {
        GameObject& canvas = MakeCanvas("Canvas");
        left = &MakeButton(canvas, "Left", {300, 200}, {-300, 0});
        right = &MakeButton(canvas, "Right", {300, 200}, {300, 0});
    });
    left->onClick.AddListener([&] { ++leftClicks; });
    right->onClick.AddListener([&] { ++rightClicks; });
    // Buttons of 300x200 units are 150x100 pixels, centred at x 120 and 420: the left spans 45 to
    // 195, the right 345 to 495. The third point misses both.
    const glm::vec2 leftAt{120, 480}, rightAt{420, 480}, nowhere{270, 100};
    Tap(leftAt);
    EXPECT_EQ(leftClicks, 1);
    Tap(leftAt, rightAt); // slid off onto the other button
    // Coming up on a button that was not pressed, or going down on one and coming up elsewhere,
    // clicks nothing.
    Tap(nowhere, rightAt);
    Tap(rightAt, nowhere);
    EXPECT_EQ(leftClicks, 1);
    EXPECT_EQ(rightClicks, 0);

    // Pressed while the finger is over it; sliding off and back keeps the tap.
    Engine::Input::SetFrame({{3, rightAt, Engine::TouchPhase::Began}});
    runtime.Frame(0.02);
    EXPECT_TRUE(right->isPressed());
    Engine::Input::SetFrame({{3, nowhere, Engine::TouchPhase::Moved}});
    runtime.Frame(0.02);
    EXPECT_FALSE(right->isPressed());
    // Back over the button before the release, which is what lets the click through.
    Engine::Input::SetFrame({{3, rightAt, Engine::TouchPhase::Moved}});
    runtime.Frame(0.02);
    Engine::Input::SetFrame({{3, rightAt, Engine::TouchPhase::Ended}});
    runtime.Frame(0.02);
    EXPECT_EQ(rightClicks, 1);
    EXPECT_FALSE(right->isPressed());

    // A cancelled touch clicks nothing.
    Engine::Input::SetFrame({{4, leftAt, Engine::TouchPhase::Began}});
    runtime.Frame(0.02);
    // Cancelled right over the button, so position cannot be what prevents the click.
    Engine::Input::SetFrame({{4, leftAt, Engine::TouchPhase::Canceled}});
    runtime.Frame(0.02);
    EXPECT_EQ(leftClicks, 1);
    EXPECT_FALSE(left->isPressed());
}

// Registrations are separate entries even when the callback is the same. A token removes one of
// them; an object and method remove all that match.
TEST_F(RaycastTest, ListenersAddedTwiceRunTwiceAndRemoveCleanly) {
    struct Counter : Engine::Cloneable<Counter, Engine::Behaviour> {
        int calls = 0;
        void Count() { ++calls; }
    };
    Button* button = nullptr;
    Counter* counter = nullptr;
    std::vector<std::string> order;
    LoadScene([&] {
        GameObject& canvas = MakeCanvas("Canvas");
        button = &MakeButton(canvas, "Button");
        counter = &Engine::GameObject::Create("Counter").AddComponent<Counter>();
    });
    // Captures the list by reference, so each registered copy writes to the same one.
    auto shared = [&] { order.push_back("shared"); };
    button->onClick.AddListener(shared);
    const Engine::EventToken second = button->onClick.AddListener(shared);
    button->onClick.AddListener([&] { order.push_back("other"); });
    button->onClick.AddListener(counter, &Counter::Count);
    button->onClick.AddListener(counter, &Counter::Count);
    Tap(centre);
    EXPECT_EQ(order, (std::vector<std::string>{"shared", "shared", "other"}));
    EXPECT_EQ(counter->calls, 2);

    // Of the two "shared" entries only the one with this token goes; the other keeps its place
    // before "other".
    button->onClick.RemoveListener(second);
    button->onClick.RemoveListener(counter, &Counter::Count); // every registration of it
    order.clear();
    Tap(centre);
    EXPECT_EQ(order, (std::vector<std::string>{"shared", "other"}));
    EXPECT_EQ(counter->calls, 2);

    button->onClick.AddListener(counter, &Counter::Count);
    Engine::Destroy(counter->gameObject()); // a destroyed listener is skipped
    order.clear();
    Tap(centre);
    EXPECT_EQ(order, (std::vector<std::string>{"shared", "other"}));
    EXPECT_EQ(counter->calls, 2);
    button->onClick.RemoveAllListeners();
    Tap(centre);
    // The list was not cleared before this tap, so unchanged contents mean that nothing ran.
    EXPECT_EQ(order, (std::vector<std::string>{"shared", "other"}));
    EXPECT_EQ(button->onClick.ListenerCount(), 0);
}

// A tap hits the topmost graphic, then looks for a button on it or among its parents. The steps
// switch off more and more of the front button until the one behind can be reached.
TEST_F(RaycastTest, LabelsClickTheirButtonAndDisabledButtonsSwallowTaps) {
    Button *back = nullptr, *front = nullptr;
    int backClicks = 0, frontClicks = 0;
    LoadScene([&] {
        GameObject& canvas = MakeCanvas("Canvas");
        back = &MakeButton(canvas, "Back", {600, 400});
        front = &MakeButton(canvas, "Front", {300, 200});
        GameObject& label = MakeRect(front->gameObject(), "Label");
        label.GetComponent<Engine::RectTransform>()->Stretch();
        label.AddComponent<Engine::Text>().SetText("OK");
    });
    back->onClick.AddListener([&] { ++backClicks; });
    front->onClick.AddListener([&] { ++frontClicks; });
    // The label is the graphic hit, so the click below has to pass from it to its parent button.
    EXPECT_EQ(&Engine::Ui::Raycast(centre)->gameObject(),
              &front->gameObject().transform().GetChild(0).gameObject());
    Tap(centre);
    EXPECT_EQ(frontClicks, 1);
    front->SetInteractable(false);
    Tap(centre);
    EXPECT_EQ(frontClicks, 1);
    EXPECT_EQ(backClicks, 0) << "a button that cannot be used still covers the one beneath";
    // A disabled button component no longer handles taps: they go to the next button up...
    front->SetEnabled(false);
    Tap(centre);
    EXPECT_EQ(backClicks, 0) << "...and the front image is not a child of the back button";
    // Takes the front image and its label out of the raycast, which finally uncovers the back
    // button.
    front->gameObject().SetActive(false);
    Tap(centre);
    EXPECT_EQ(backClicks, 1);
}

// Two presses, each losing its button before the release: the first to deactivation, the second to
// destruction. The single count at the end covers both.
TEST_F(RaycastTest, AButtonDestroyedOrDeactivatedWhileHeldDoesNotClick) {
    Button* button = nullptr;
    int clicks = 0;
    LoadScene([&] { button = &MakeButton(MakeCanvas("Canvas"), "Button"); });
    button->onClick.AddListener([&] { ++clicks; });
    Engine::Input::SetFrame({{0, centre, Engine::TouchPhase::Began}});
    runtime.Frame(0.02);
    button->gameObject().SetActive(false);
    Engine::Input::SetFrame({{0, centre, Engine::TouchPhase::Ended}});
    runtime.Frame(0.02);
    // Active again so that the second press has a button to land on; the first touch has already
    // ended.
    button->gameObject().SetActive(true);
    Engine::Input::SetFrame({{0, centre, Engine::TouchPhase::Began}});
    runtime.Frame(0.02);
    Engine::Destroy(button->gameObject());
    Engine::Input::SetFrame({{0, centre, Engine::TouchPhase::Ended}});
    runtime.Frame(0.02);
    EXPECT_EQ(clicks, 0);
}

TEST_F(RaycastTest, AClickThatOpensAPopUpLetsTheNextTapReachIt) {
    // What the settings button does: a full-screen pop-up with its own button appears on top.
    Button* open = nullptr;
    Button* close = nullptr;
    int closes = 0;
    GameObject* canvas = nullptr;
    LoadScene([&] {
        canvas = &MakeCanvas("Canvas");
        open = &MakeButton(*canvas, "Open");
    });
    // Builds the pop-up while the click is still being handled, and hands its button out through
    // the captured pointer, which stays null until then.
    open->onClick.AddListener([&] {
        GameObject& popUp = MakeRect(*canvas, "PopUp");
        popUp.GetComponent<Engine::RectTransform>()->Stretch();
        popUp.AddComponent<Image>().SetColor({0, 0, 0, 0.75f});
        close = &MakeButton(popUp, "Close", {200, 120}, {0, -400});
    });
    Tap(centre);
    ASSERT_NE(close, nullptr);
    close->onClick.AddListener([&] { ++closes; });
    int opens = 0;
    // Added after the first tap, so it counts only later ones.
    open->onClick.AddListener([&] { ++opens; });
    Tap(centre); // the backdrop now covers the open button
    EXPECT_EQ(opens, 0);
    // The close button lies 400 units, or 200 pixels, below the centre at 480, and so is centred
    // at (270, 280).
    Tap({270, 280});
    EXPECT_EQ(closes, 1);
}

// A copy takes over components and their settings, but its button starts with no listeners and
// refers to its own image.
TEST_F(RaycastTest, ACloneCopiesTheUiButNotTheClickListeners) {
    GameObject* canvas = nullptr;
    Button* original = nullptr;
    int originalClicks = 0;
    LoadScene([&] {
        canvas = &MakeCanvas("Canvas");
        original = &MakeButton(*canvas, "Original", {300, 200}, {-300, 0});
        original->gameObject().GetComponent<Image>()->SetSprite(
            Engine::UiArt::Button(Engine::UiArt::Palette::Red));
        GameObject& label = MakeRect(original->gameObject(), "Label");
        label.AddComponent<Engine::Text>().SetText("Go");
    });
    original->onClick.AddListener([&] { ++originalClicks; });
    // Set before copying, so that the copy can show it carries a value other than the usual one.
    original->SetInteractable(false);
    GameObject& copy = Engine::Instantiate(original->gameObject(), &canvas->transform());
    auto* rect = copy.GetComponent<Engine::RectTransform>();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->sizeDelta(), glm::vec2(300, 200));
    // Moves the copy 150 pixels right of the centre, to x 420, well clear of the original at x
    // 120.
    rect->SetAnchoredPosition({300, 0});
    EXPECT_EQ(copy.GetComponent<Image>()->sprite(),
              Engine::UiArt::Button(Engine::UiArt::Palette::Red));
    EXPECT_EQ(copy.GetComponentInChildren<Engine::Text>()->text(), "Go");
    Button* cloned = copy.GetComponent<Button>();
    ASSERT_NE(cloned, nullptr);
    EXPECT_FALSE(cloned->interactable());
    EXPECT_EQ(cloned->onClick.ListenerCount(), 0);
    // The reference must lead to the copy's image; pointing at the original's would tie the two
    // buttons together.
    EXPECT_EQ(cloned->targetGraphic(), copy.GetComponent<Image>());
    // The copy took over the disabled state and would swallow the tap without this.
    cloned->SetInteractable(true);
    int copyClicks = 0;
    cloned->onClick.AddListener([&] { ++copyClicks; });
    Tap({420, 480});
    EXPECT_EQ(copyClicks, 1);
    EXPECT_EQ(originalClicks, 0);
}

} // namespace
