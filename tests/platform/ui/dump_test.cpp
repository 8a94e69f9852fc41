// The --dump-ui document: every active UI object with its screen rectangle, button flag and text.

#include "ui_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using Engine::GameObject;

// Reads scenes back by parsing the dump's text, so these tests check both that the output is valid
// JSON and what it holds.
class DumpTest : public Testing::UiTest {};

// Gives the first entry with this name, or null when there is none. The result points into the
// array passed in, which must outlive it. Entries need a "name", since looking up a missing key in
// const JSON is not allowed.
const nlohmann::json* Named(const nlohmann::json& objects, const std::string& name) {
    for (const auto& entry : objects) {
        if (entry["name"] == name) {
            return &entry;
        }
    }
    return nullptr;
}

TEST_F(DumpTest, ListsActiveObjectsWithRectsButtonsAndTexts) {
    GameObject* hidden = nullptr;
    GameObject* gone = nullptr;
    LoadScene([&] {
        GameObject& canvas = MakeCanvas("Canvas");
        Engine::Button& settings = MakeButton(canvas, "SettingsButton", {400, 160}, {0, -300});
        GameObject& label = MakeRect(settings.gameObject(), "Label");
        label.GetComponent<Engine::RectTransform>()->Stretch();
        label.AddComponent<Engine::Text>().SetText("Settings \"now\"");
        // Objects the dump must leave out: one inactive itself, one inactive through its parent,
        // one destroyed and one plain object outside the canvas.
        hidden = &MakeRect(canvas, "Hidden");
        MakeRect(*hidden, "UnderHidden");
        gone = &MakeRect(canvas, "Gone");
        GameObject::Create("NotUi");
    });
    hidden->SetActive(false);
    Engine::Destroy(*gone);

    // The quotes in the label must arrive escaped, or parsing throws here.
    const nlohmann::json objects = nlohmann::json::parse(Engine::Ui::DumpJson());
    ASSERT_TRUE(objects.is_array());
    ASSERT_EQ(objects.size(), 3u); // Canvas, SettingsButton, Label
    EXPECT_EQ(objects[0]["name"], "Canvas");
    EXPECT_EQ(objects[0]["rect"],
              (nlohmann::json{{"x", 0}, {"y", 0}, {"width", 540}, {"height", 960}}));

    const nlohmann::json* button = Named(objects, "SettingsButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ((*button)["isButton"], true);
    EXPECT_EQ((*button)["path"], "Canvas/SettingsButton");
    // 400x160 units, 300 below the centre: at half scale 200x80 pixels centred at (270, 330).
    EXPECT_EQ((*button)["rect"],
              (nlohmann::json{{"x", 170}, {"y", 290}, {"width", 200}, {"height", 80}}));
    EXPECT_EQ((*button)["text"], "Settings \"now\"") << "a button carries its label";

    const nlohmann::json* label = Named(objects, "Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ((*label)["isButton"], false);
    EXPECT_EQ((*label)["text"], "Settings \"now\"");
    // An object without text has no "text" key at all, rather than an empty string.
    EXPECT_FALSE(objects[0].contains("text"));
}

TEST_F(DumpTest, EmptyWithoutCanvases) {
    LoadScene([] { GameObject::Create("Camera"); });
    // With nothing to list the dump is still an array, so a reader can loop over it without a
    // special case.
    EXPECT_EQ(nlohmann::json::parse(Engine::Ui::DumpJson()), nlohmann::json::array());
}

} // namespace
