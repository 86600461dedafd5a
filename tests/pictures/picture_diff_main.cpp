// vorn_picture_diff GOLDEN.png ACTUAL.png CHANNEL_TOLERANCE MAX_PER_MILLE
// Compares two pictures of the same size pixel by pixel: a pixel differs when any of its
// red, green or blue values is more than CHANNEL_TOLERANCE apart. Exits 0 when at most
// MAX_PER_MILLE pixels in a thousand differ, else 1 (2 when a picture cannot be read or the
// sizes differ). Prints one line with the figures either way.

#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct Picture {
    int width = 0, height = 0;
    std::unique_ptr<unsigned char, void (*)(void*)> pixels{nullptr, stbi_image_free};
};

bool load(const char* path, Picture& picture) {
    int channels = 0;
    picture.pixels.reset(stbi_load(path, &picture.width, &picture.height, &channels, 3));
    if (picture.pixels) return true;
    std::printf("cannot read %s: %s\n", path, stbi_failure_reason());
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: vorn_picture_diff GOLDEN.png ACTUAL.png CHANNEL_TOLERANCE MAX_PER_MILLE\n");
        return 2;
    }
    Picture golden, actual;
    if (!load(argv[1], golden) || !load(argv[2], actual)) return 2;
    if (golden.width != actual.width || golden.height != actual.height) {
        std::printf("size %dx%d differs from golden %dx%d\n", actual.width, actual.height, golden.width, golden.height);
        return 2;
    }
    const int tolerance = std::atoi(argv[3]);
    const long allowedPerMille = std::atol(argv[4]);
    const long count = static_cast<long>(golden.width) * golden.height;
    long differing = 0;
    int largest = 0;
    for (long i = 0; i < count; ++i) {
        bool differs = false;
        for (int c = 0; c < 3; ++c) {
            const int delta = std::abs(golden.pixels.get()[i * 3 + c] - actual.pixels.get()[i * 3 + c]);
            if (delta > largest) largest = delta;
            if (delta > tolerance) differs = true;
        }
        if (differs) ++differing;
    }
    const bool within = differing * 1000 <= allowedPerMille * count;
    std::printf("%ld of %ld pixels differ by more than %d (largest difference %d): %s\n", differing, count, tolerance,
                largest, within ? "within tolerance" : "beyond tolerance");
    return within ? 0 : 1;
}
