// Paints the level's end-panel pictures (the end pictures and the panel's button pictures) and
// writes them where the game reads them:
//   brimvale_level_pictures <assets folder>
// writes <assets>/level/end_<index>.png and <assets>/level/button_<index>.png. The text comes
// from the fonts of the assets folder the game was built with (or BRIMVALE_ASSETS).

#include "scenes/level/level_pictures.h"

#include "platform/render/image_io.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

int Write(const std::filesystem::path& assets, const std::vector<Engine::TexturePtr>& pictures,
          std::string (*path)(int)) {
    int written = 0;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const std::string file = (assets / path(static_cast<int>(i))).string();
        const Engine::TexturePtr& picture = pictures[i];
        if (picture == nullptr ||
            !Engine::ImageFile::SavePng(file, picture->width(), picture->height(),
                                        picture->pixels())) {
            std::fprintf(stderr, "brimvale_level_pictures: %s not written\n", file.c_str());
            continue;
        }
        std::printf("%s\n", file.c_str());
        ++written;
    }
    return written;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: brimvale_level_pictures <assets folder>\n");
        return 2;
    }
    namespace Pictures = Scenes::LevelPictures;
    const std::filesystem::path assets(argv[1]);
    std::filesystem::create_directories(assets / "level");
    const auto ends = Pictures::PaintEndPictures();
    const auto buttons = Pictures::PaintButtonPictures();
    const int written = Write(assets, ends, Pictures::EndPicturePath) +
                        Write(assets, buttons, Pictures::ButtonPicturePath);
    return written == static_cast<int>(ends.size() + buttons.size()) ? 0 : 1;
}
