#pragma once
// One set of advertising boards in the race scenes.

#include <memory>
#include <string>
#include <vector>

struct Texture2D;

struct BillboardsBO {
    std::string type;  // pictures are matched back by this value
    std::string name;
    std::vector<std::string> ImgLink;
    std::vector<std::shared_ptr<Texture2D>> Img;  // same length as ImgLink; empty slots until downloaded
};
