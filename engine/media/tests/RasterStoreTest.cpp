// Rasters kept on disk between runs: a stored raster draws the very pixels a fresh one does, a
// file that is damaged, cut short or not this art's is never drawn (the art is rasterised again
// and the file written anew), and changed art does not find the old art's raster.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "MediaTestSupport.h"
#include "engine/media/Graphics.h"
#include "engine/media/SpriteView.h"

namespace engine::testing {
namespace {

namespace fs = std::filesystem;

std::string Art(const char* fill, int w = 200, int h = 160) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) +
           "\">"
           "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"" +
           fill +
           "\"/><stop offset=\"1\" stop-color=\"#20c040\" stop-opacity=\"0.5\"/></linearGradient></defs>"
           "<rect width=\"200\" height=\"160\" rx=\"30\" fill=\"url(#g)\"/>"
           "<circle cx=\"100\" cy=\"80\" r=\"50\" fill=\"#ffffff\" stroke=\"#102030\" stroke-width=\"7\"/>"
           "</svg>";
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

bool SamePixels(const Image& a, const Image& b) {
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::equal(a.Pixels().begin(), a.Pixels().end(), b.Pixels().begin(),
                      [](Rgba8 x, Rgba8 y) { return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a; });
}

class RasterStoreTest : public MediaTest {
protected:
    RasterStoreTest()
        : folder_(fs::temp_directory_path() /
                  ("tw_raster_store_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        fs::remove_all(folder_);
        window_.GetGraphics().KeepRastersIn(folder_.string());
    }
    ~RasterStoreTest() override { fs::remove_all(folder_); }

    void Show(const std::string& svg) {
        if (view_) SceneObject::DestroyNow(view_->GetObject());
        auto* o = SceneObject::Create("art");
        view_ = o->Attach<SpriteView>(Sprite::FromSvg("test_store_art", svg));
    }
    // Draws from nothing held in memory: every raster is read from the store or made afresh.
    Image DrawAfresh() {
        window_.GetGraphics().ClearCaches();
        return Draw();
    }
    std::vector<fs::path> Files() const {
        std::vector<fs::path> out;
        std::error_code ec;
        for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".raster") out.push_back(it->path());
        std::sort(out.begin(), out.end());
        return out;
    }
    // The store writes on a worker: waits (with a deadline) until `done` holds.
    static bool Eventually(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }
    int FromDisk() { return window_.GetGraphics().RastersFromDisk(); }

    fs::path folder_;
    SpriteView* view_ = nullptr;
};

TEST_F(RasterStoreTest, StoredRasterDrawsTheSamePixelsAsAFreshOne) {
    Show(Art("#c02060"));
    const Image fresh = Draw();
    ASSERT_TRUE(Eventually([&] { return Files().size() == 1; }));
    EXPECT_EQ(FromDisk(), 0);

    const Image stored = DrawAfresh();
    EXPECT_EQ(FromDisk(), 1);
    EXPECT_TRUE(SamePixels(fresh, stored));
    EXPECT_EQ(Files().size(), 1u);
}

// The pixels are read in pieces; an odd number of them, or fewer than one piece, reads back whole.
TEST_F(RasterStoreTest, StoredRasterOfAnySizeReadsBackWhole) {
    const std::pair<int, int> sizes[] = {{17, 17}, {201, 161}, {333, 97}};
    for (auto [w, h] : sizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        Show(Art("#c02060", w, h));
        const int files = static_cast<int>(Files().size());
        const Image fresh = DrawAfresh();
        ASSERT_TRUE(Eventually([&] { return static_cast<int>(Files().size()) == files + 1; }));
        const int before = FromDisk();
        EXPECT_TRUE(SamePixels(fresh, DrawAfresh()));
        EXPECT_EQ(FromDisk(), before + 1);
    }
}

// Each file is put in place of a good one; none may be drawn, and the good file comes back.
TEST_F(RasterStoreTest, DamagedOrForeignFileIsRefusedAndReplaced) {
    Show(Art("#c02060"));
    const Image fresh = Draw();
    ASSERT_TRUE(Eventually([&] { return Files().size() == 1; }));
    const fs::path file = Files().front();
    const std::string good = ReadAll(file);
    ASSERT_GT(good.size(), 200u * 160u * 4u);

    struct Case {
        const char* name;
        std::function<std::string(std::string)> spoil;
    };
    const Case cases[] = {
        {"empty", [](std::string) { return std::string(); }},
        {"cut short", [](std::string b) { return b.substr(0, b.size() / 2); }},
        {"one byte longer", [](std::string b) { return b + '\0'; }},
        {"a pixel changed",
         [](std::string b) {
             b[b.size() - 4 * 1000] ^= 0x40;
             return b;
         }},
        {"other art's text",
         [](std::string b) {
             b[b.find("circle")] = 'C';
             return b;
         }},
        {"another version of the format",
         [](std::string b) {
             b[8] ^= 3;
             return b;
         }},
        {"another size in the header",
         [](std::string b) {
             b[12] ^= 1;
             return b;
         }},
        {"not a raster file", [](std::string b) { return std::string(b.size(), 'x'); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteAll(file, c.spoil(good));
        const int before = FromDisk();
        const Image drawn = DrawAfresh();
        EXPECT_EQ(FromDisk(), before);
        EXPECT_TRUE(SamePixels(fresh, drawn));
        EXPECT_TRUE(Eventually([&] { return ReadAll(file) == good; }));
    }
    // A pipe in its place holds no worker waiting for a writer.
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_TRUE(SamePixels(fresh, DrawAfresh()));
    EXPECT_TRUE(Eventually([&] { return fs::is_regular_file(file); }));
    EXPECT_EQ(ReadAll(file), good);
    // Replaced whole, it serves the next start again.
    const int before = FromDisk();
    EXPECT_TRUE(SamePixels(fresh, DrawAfresh()));
    EXPECT_EQ(FromDisk(), before + 1);
}

// The file keeps the art untinted and unmirrored; each use read from it is coloured and mirrored
// after, in the texture's byte order, just as a fresh raster is.
TEST_F(RasterStoreTest, TintedAndMirroredArtFromTheStoreMatchesAFreshRaster) {
    Show(Art("#c02060"));
    Draw();
    ASSERT_TRUE(Eventually([&] { return Files().size() == 1; }));
    struct Case {
        const char* name;
        Color color;
        bool flipX, flipY;
    };
    const Case cases[] = {
        {"red and blue apart", Color(1.0f, 0.5f, 0.2f), false, false},
        {"see-through tint", Color(0.3f, 0.9f, 1.0f, 0.6f), false, false},
        {"mirrored across", Color::White(), true, false},
        {"tinted and upside down", Color(0.1f, 1.0f, 0.7f), false, true},
        {"both ways", Color(0.8f, 0.4f, 0.9f, 0.8f), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_->SetColor(c.color);
        view_->SetFlipX(c.flipX);
        view_->SetFlipY(c.flipY);
        window_.GetGraphics().KeepRastersIn("");
        const Image fresh = DrawAfresh();
        window_.GetGraphics().KeepRastersIn(folder_.string());
        const int before = FromDisk();
        const Image stored = DrawAfresh();
        EXPECT_EQ(FromDisk(), before + 1);
        EXPECT_TRUE(SamePixels(fresh, stored));
    }
}

TEST_F(RasterStoreTest, ChangedArtDoesNotFindTheOldRaster) {
    Show(Art("#c02060"));
    const Image first = Draw();
    ASSERT_TRUE(Eventually([&] { return Files().size() == 1; }));

    Show(Art("#2040c0"));
    const Image changed = DrawAfresh();
    EXPECT_EQ(FromDisk(), 0);
    EXPECT_FALSE(SamePixels(first, changed));
    EXPECT_TRUE(Eventually([&] { return Files().size() == 2; }));
    // Both are served from then on, each with its own pixels.
    EXPECT_TRUE(SamePixels(changed, DrawAfresh()));
    Show(Art("#c02060"));
    EXPECT_TRUE(SamePixels(first, DrawAfresh()));
    EXPECT_EQ(FromDisk(), 2);
}

// A folder grown past its bound loses its oldest files, never the one just written.
TEST_F(RasterStoreTest, FullFolderLosesItsOldestFiles) {
    fs::create_directories(folder_);
    const auto now = fs::file_time_type::clock::now();
    const int planted = 300;
    for (int i = 0; i < planted; ++i) {
        const fs::path p = folder_ / ("old" + std::to_string(1000 + i) + ".raster");
        WriteAll(p, "x");
        fs::last_write_time(p, now - std::chrono::hours(planted - i));  // old1000 is the oldest
    }
    Show(Art("#c02060"));
    const Image fresh = Draw();
    auto written = [&] {
        for (const fs::path& f : Files())
            if (f.filename().string().rfind("old", 0) != 0) return true;
        return false;
    };
    ASSERT_TRUE(Eventually(written));
    EXPECT_LE(Files().size(), 256u);
    EXPECT_FALSE(fs::exists(folder_ / "old1000.raster"));
    EXPECT_TRUE(fs::exists(folder_ / "old1299.raster"));
    EXPECT_TRUE(SamePixels(fresh, DrawAfresh()));
    EXPECT_EQ(FromDisk(), 1);
}

}  // namespace
}  // namespace engine::testing
