// The embedded interface images against the facts the editor relies on: the PNG format of each
// file, the sizes and frame divisions, and the pixels that the editor's fixed coordinates rely on.
// Every image is decoded through ImageCache::getFromMemory, the path the editor takes.

#include <BinaryData.h>
#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>

namespace
{
using juce::Colour;
using juce::Image;
using juce::Rectangle;

// IHDR colour-type codes from the PNG standard: 2 is truecolour without alpha, 6 is truecolour
// with alpha; byte 25 of each file is compared against these and they also decide whether the
// decoded image must carry an alpha channel.
constexpr int rgb = 2, rgba = 6; // PNG colour types

// One row of facts per embedded image, shared by the three parameterised EmbeddedImage tests.
struct ExpectedImage
{
    // BinaryData identifier, used both for the named-resource lookup and as the gtest parameter
    // name, so it must stay a valid test-name token.
    const char* entry;
    const char* fileName;
    // Pointer to the embedded bytes; the resource-table test expects getNamedResource to hand back
    // this very pointer.
    const char* data;
    int size;
    int width, height;
    int colourType;
    // The decoded height must split evenly into this many frames.
    int frames;      // 1, 2 (off above on) or 11 (digit cells)
    // Must equal height / frames, e.g. digits: 341 / 11 = 31, turbo button: 138 / 2 = 69.
    int frameHeight; // the control or cell height
};

// Thirteen entries; ResourceTable.HoldsExactlyTheThirteenImages ties this count to the generated
// table, so adding an image means adding a row here and raising that number.
const ExpectedImage expectedImages[] = {
    { "background_png", "background.png", BinaryData::background_png, BinaryData::background_pngSize, 350, 600, rgba, 1, 600 },
    { "background_turbo_png", "background_turbo.png", BinaryData::background_turbo_png, BinaryData::background_turbo_pngSize, 350, 600, rgb, 1, 600 },
    { "unit_db_png", "unit_db.png", BinaryData::unit_db_png, BinaryData::unit_db_pngSize, 93, 41, rgb, 1, 41 },
    { "digits_png", "digits.png", BinaryData::digits_png, BinaryData::digits_pngSize, 18, 341, rgba, 11, 31 },
    { "digit_point_png", "digit_point.png", BinaryData::digit_point_png, BinaryData::digit_point_pngSize, 8, 34, rgba, 1, 34 },
    { "transparent_png", "transparent.png", BinaryData::transparent_png, BinaryData::transparent_pngSize, 1, 1, rgba, 1, 1 },
    { "logo_png", "logo.png", BinaryData::logo_png, BinaryData::logo_pngSize, 159, 48, rgba, 1, 48 },
    { "fader_knob_png", "fader_knob.png", BinaryData::fader_knob_png, BinaryData::fader_knob_pngSize, 350, 155, rgba, 1, 155 },
    { "fader_shadow_png", "fader_shadow.png", BinaryData::fader_shadow_png, BinaryData::fader_shadow_pngSize, 350, 103, rgba, 1, 103 },
    { "enable_button_png", "enable_button.png", BinaryData::enable_button_png, BinaryData::enable_button_pngSize, 44, 88, rgba, 2, 44 },
    { "turbo_button_png", "turbo_button.png", BinaryData::turbo_button_png, BinaryData::turbo_button_pngSize, 207, 138, rgba, 2, 69 },
    { "safe_switch_png", "safe_switch.png", BinaryData::safe_switch_png, BinaryData::safe_switch_pngSize, 94, 170, rgba, 2, 85 },
    { "monitor_switch_png", "monitor_switch.png", BinaryData::monitor_switch_png, BinaryData::monitor_switch_pngSize, 94, 170, rgba, 2, 85 },
};

// The exact opaque glyph colour; isAmber compares full ARGB, so partly transparent glow pixels
// never count as amber.
const Colour amber (255, 154, 45);

// Every test decodes through here; loading the same buffer twice is expected to give the cached
// image, which DecodesThroughTheImageCacheIntoWholeFrames checks by pixel-data identity.
Image load (const char* data, int size)
{
    return juce::ImageCache::getFromMemory (data, size);
}

// Inclusive pixel ranges as the editor's layout states them: x from..to, y from..to.
Rectangle<int> span (int x0, int x1, int y0, int y1)
{
    // leftTopRightBottom takes exclusive right and bottom edges, hence the +1: span (0, 35, 499,
    // 565) is 36 wide and 67 tall.
    return Rectangle<int>::leftTopRightBottom (x0, y0, x1 + 1, y1 + 1);
}

juce::uint32 bigEndian (const char* p)
{
    // Casting to unsigned char keeps bytes above 127 from sign-extending into the higher bits.
    const auto* b = reinterpret_cast<const unsigned char*> (p);
    // PNG stores its integers most significant byte first.
    return (juce::uint32) b[0] << 24 | (juce::uint32) b[1] << 16 | (juce::uint32) b[2] << 8 | (juce::uint32) b[3];
}

// Calls check for each pixel of the area; returns the number of pixels for which it was true.
int countPixels (const Image& image, Rectangle<int> area, const std::function<bool (int, int, Colour)>& check)
{
    // The area must lie inside the image; callers pass getBounds() or fixed layout rectangles
    // sized to each image.
    int count = 0;

    // Row-major walk; some callers use the callback only to accumulate sums and ignore the count.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (check (x, y, image.getPixelAt (x, y)))
                ++count;

    return count;
}

// Smallest rectangle holding every pixel of the area for which the check holds (empty when none).
Rectangle<int> boundsWhere (const Image& image, Rectangle<int> area, const std::function<bool (Colour)>& check)
{
    // Stays as the default empty rectangle when no pixel matches, so expectations of a box fail
    // visibly rather than silently.
    Rectangle<int> bounds;
    bool any = false;

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (! check (image.getPixelAt (x, y)))
                continue;

            const Rectangle<int> pixel (x, y, 1, 1);
            // The first match replaces the default rectangle outright, so the box never stretches
            // back to the origin.
            bounds = any ? bounds.getUnion (pixel) : pixel;
            any = true;
        }
    }

    return bounds;
}

bool isAmber (Colour c)
{
    return c.getARGB() == amber.getARGB();
}

bool visible (Colour c)
{
    // Any non-zero alpha counts, so faint glow and shadow pixels are included.
    return c.getAlpha() > 0;
}

// Names the image in test output instead of dumping the struct's bytes.
void PrintTo (const ExpectedImage& expected, std::ostream* out)
{
    *out << expected.entry;
}

//==============================================================================
class EmbeddedImage : public testing::TestWithParam<ExpectedImage>
{
};

TEST_P (EmbeddedImage, IsAnEightBitNonInterlacedPngOfTheExpectedSizeAndFormat)
{
    const auto& expected = GetParam();
    // 33 bytes is the signature plus the full IHDR chunk (4 length, 4 type, 13 data, 4 CRC), so
    // the reads up to byte 28 below stay inside the buffer.
    ASSERT_GT (expected.size, 33);
    const char* bytes = expected.data;

    EXPECT_EQ (0, std::memcmp (bytes, "\x89PNG\r\n\x1a\n", 8));
    // Bytes 8 to 11 hold the chunk length; the chunk type follows at 12, and IHDR must come first.
    EXPECT_EQ (0, std::memcmp (bytes + 12, "IHDR", 4));
    EXPECT_EQ ((juce::uint32) expected.width, bigEndian (bytes + 16));
    EXPECT_EQ ((juce::uint32) expected.height, bigEndian (bytes + 20));
    // Byte 24 is bit depth, 25 colour type, 28 interlace; 26 and 27 (compression and filter) are
    // not checked.
    EXPECT_EQ (8, bytes[24]) << "bit depth";
    EXPECT_EQ (expected.colourType, bytes[25]) << "colour type";
    EXPECT_EQ (0, bytes[28]) << "interlace method";
}

TEST_P (EmbeddedImage, DecodesThroughTheImageCacheIntoWholeFrames)
{
    const auto& expected = GetParam();
    const auto image = load (expected.data, expected.size);

    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (expected.width, image.getWidth());
    EXPECT_EQ (expected.height, image.getHeight());
    // An RGBA file must decode with alpha and an RGB file without.
    EXPECT_EQ (expected.colourType == rgba, image.hasAlphaChannel());
    // A height that does not split evenly would leave a partial frame; e.g. 170 % 2 == 0 for the
    // lever switches.
    EXPECT_EQ (0, image.getHeight() % expected.frames);
    EXPECT_EQ (expected.frameHeight, image.getHeight() / expected.frames);
    // Equal pixel-data pointers show the second load came from the cache rather than a fresh
    // decode.
    EXPECT_EQ (image.getPixelData(), load (expected.data, expected.size).getPixelData()) << "the cache returns the decoded image";
}

TEST_P (EmbeddedImage, IsInTheResourceTableUnderItsFileName)
{
    const auto& expected = GetParam();
    // Out parameter filled by getNamedResource with the resource's byte count.
    int size = 0;
    EXPECT_EQ (expected.data, BinaryData::getNamedResource (expected.entry, size));
    EXPECT_EQ (expected.size, size);
    EXPECT_STREQ (expected.fileName, BinaryData::getNamedResourceOriginalFilename (expected.entry));
}

INSTANTIATE_TEST_SUITE_P (Embedded, EmbeddedImage, testing::ValuesIn (expectedImages),
                          [] (const testing::TestParamInfo<ExpectedImage>& param) { return std::string (param.param.entry); });

TEST (ResourceTable, HoldsExactlyTheThirteenImages)
{
    // Catches a resource embedded without a matching expectedImages row, or one dropped from the
    // build.
    EXPECT_EQ (13, BinaryData::namedResourceListSize);
}

//==============================================================================
TEST (Opacity, BackgroundAndEnableButtonAreOpaqueEverywhere)
{
    for (const auto& image : { load (BinaryData::background_png, BinaryData::background_pngSize),
                               load (BinaryData::enable_button_png, BinaryData::enable_button_pngSize) })
    {
        // Counts every pixel whose alpha is below 255; zero means fully opaque over the whole
        // image, both frames included for the enable button.
        EXPECT_EQ (0, countPixels (image, image.getBounds(), [] (int, int, Colour c) { return c.getAlpha() != 255; }));
    }
}

TEST (Opacity, TransparentIsOneFullyTransparentPixel)
{
    const auto image = load (BinaryData::transparent_png, BinaryData::transparent_pngSize);
    ASSERT_EQ (1, image.getWidth());
    ASSERT_EQ (1, image.getHeight());
    // ARGB 0 means alpha and all colour channels are zero, not just transparent.
    EXPECT_EQ (0u, image.getPixelAt (0, 0).getARGB());
}

//==============================================================================
const std::array<Rectangle<int>, 2> grilles { span (0, 35, 499, 565), span (317, 349, 499, 565) };
// 93 by 41, the same size as unit_db.png, so that image covers exactly this panel of the
// background; subtracting this panel's position converts background coordinates into unit_db
// coordinates.
const Rectangle<int> readoutPanel = span (82, 174, 13, 53);
const Rectangle<int> percentLabel = span (155, 173, 18, 32);
const Rectangle<int> decibelLabel = span (155, 173, 34, 48);

TEST (Backgrounds, AreIdenticalOutsideTheGrillesAndGlowInsideThem)
{
    const auto plain = load (BinaryData::background_png, BinaryData::background_pngSize);
    const auto turbo = load (BinaryData::background_turbo_png, BinaryData::background_turbo_pngSize);

    // The callback walks plain but reads turbo at the same coordinates; both are 350 by 600.
    const auto differentOutside = countPixels (plain, plain.getBounds(), [&] (int x, int y, Colour c)
    {
        const auto inGrille = grilles[0].contains (x, y) || grilles[1].contains (x, y);
        return ! inGrille && c.getARGB() != turbo.getPixelAt (x, y).getARGB();
    });
    EXPECT_EQ (0, differentOutside);

    for (const auto& grille : grilles)
    {
        SCOPED_TRACE (grille.toString());
        const auto different = countPixels (plain, grille, [&] (int x, int y, Colour c) { return c.getARGB() != turbo.getPixelAt (x, y).getARGB(); });
        // For the left grille 36 × 67 = 2412 pixels, so more than 804 must differ.
        EXPECT_GT (different, grille.getWidth() * grille.getHeight() / 3);

        // Orange light from behind: the turbo grille is warmer and brighter than the plain one.
        double plainRed = 0, turboRed = 0, turboBlue = 0;
        // The count is discarded; the walk only sums channels over the grille.
        countPixels (plain, grille, [&] (int x, int y, Colour c)
        {
            plainRed += c.getRed();
            turboRed += turbo.getPixelAt (x, y).getRed();
            turboBlue += turbo.getPixelAt (x, y).getBlue();
            return true;
        });
        // Turbo red must more than double the plain grille's red and also exceed twice its own
        // blue.
        EXPECT_GT (turboRed, plainRed * 2.0);
        EXPECT_GT (turboRed, turboBlue * 2.0);
    }
}

TEST (UnitPanel, EqualsTheBackgroundsPanelExceptInsideTheTwoUnitLabels)
{
    const auto unit = load (BinaryData::unit_db_png, BinaryData::unit_db_pngSize);

    for (const auto* data : { BinaryData::background_png, BinaryData::background_turbo_png })
    {
        // Picks the size belonging to whichever data pointer this pass uses.
        const auto background = load (data, data == BinaryData::background_png ? BinaryData::background_pngSize
                                                                               : BinaryData::background_turbo_pngSize);
        const auto differs = [&] (int x, int y, Colour c)
        {
            // Shifts a unit_db coordinate by the panel origin (82, 13) to read the matching
            // background pixel.
            return c.getARGB() != background.getPixelAt (x + readoutPanel.getX(), y + readoutPanel.getY()).getARGB();
        };
        const auto outside = countPixels (unit, unit.getBounds(), [&] (int x, int y, Colour c)
        {
            const auto inLabel = percentLabel.contains (x + readoutPanel.getX(), y + readoutPanel.getY())
                              || decibelLabel.contains (x + readoutPanel.getX(), y + readoutPanel.getY());
            return ! inLabel && differs (x, y, c);
        });
        EXPECT_EQ (0, outside);
        // The label rectangle moved into unit_db coordinates: percent becomes x 73..91, y 5..19;
        // more than ten changed pixels there shows the label really differs.
        EXPECT_GT (countPixels (unit, percentLabel - readoutPanel.getPosition(), differs), 10);
        EXPECT_GT (countPixels (unit, decibelLabel - readoutPanel.getPosition(), differs), 10);
    }
}

TEST (UnitPanel, LightsPercentInTheBackgroundAndDecibelInTheDbPanel)
{
    const auto background = load (BinaryData::background_png, BinaryData::background_pngSize);
    const auto unit = load (BinaryData::unit_db_png, BinaryData::unit_db_pngSize);
    const auto amberIn = [] (const Image& image, Rectangle<int> area)
    {
        return countPixels (image, area, [] (int, int, Colour c) { return isAmber (c); });
    };
    const auto warmIn = [] (const Image& image, Rectangle<int> area)
    {
        // A looser test than amber, so even dim orange in the unlit label fails it.
        return countPixels (image, area, [] (int, int, Colour c) { return c.getRed() > 120 && c.getRed() > c.getBlue() + 60; });
    };

    // Background lights percent and leaves decibel dark; unit_db does the reverse, so overlaying
    // unit_db switches the lit unit.
    EXPECT_GT (amberIn (background, percentLabel), 8);
    EXPECT_EQ (0, warmIn (background, decibelLabel));
    EXPECT_GT (amberIn (unit, decibelLabel - readoutPanel.getPosition()), 8);
    EXPECT_EQ (0, warmIn (unit, percentLabel - readoutPanel.getPosition()));
}

TEST (Backgrounds, ShowTheFeaturesThatTheControlsMeet)
{
    const auto background = load (BinaryData::background_png, BinaryData::background_pngSize);
    // Brightness here is the largest of the three channels.
    const auto brightness = [] (Colour c) { return std::max ({ c.getRed(), c.getGreen(), c.getBlue() }); };

    // The black well under enableButton and the empty glass where the readout glyphs are drawn.
    EXPECT_EQ (0, countPixels (background, span (12, 55, 10, 53), [&] (int, int, Colour c) { return brightness (c) > 24; }));
    // Any channel above 40 anywhere in the glass region fails the test.
    EXPECT_EQ (0, countPixels (background, span (82, 153, 18, 51), [&] (int, int, Colour c) { return brightness (c) > 40; }));

    // The two slots are dark openings where the fader's reflection strips fall.
    for (int y : { 120, 276, 440 })
    {
        // Single rows sampled at three heights; the x ranges match the reflection strips in
        // fader_shadow.png.
        EXPECT_EQ (0, countPixels (background, span (116, 127, y, y), [&] (int, int, Colour c) { return brightness (c) > 40; }));
        EXPECT_EQ (0, countPixels (background, span (220, 231, y, y), [&] (int, int, Colour c) { return brightness (c) > 40; }));
    }

    // The light-grey scale line.
    EXPECT_EQ (0, countPixels (background, span (173, 175, 105, 335), [] (int, int, Colour c)
    {
        const auto low = std::min ({ c.getRed(), c.getGreen(), c.getBlue() });
        const auto high = std::max ({ c.getRed(), c.getGreen(), c.getBlue() });
        // Fails on a dark pixel or one whose channels spread by more than 24, i.e. anything not
        // light grey.
        return low < 110 || high - low > 24;
    }));

    // The yellow and black hazard block.
    const auto block = span (157, 192, 344, 451);
    // 36 × 108 = 3888, so each of yellow and dark must cover more than 972 pixels.
    const auto area = block.getWidth() * block.getHeight();
    EXPECT_GT (countPixels (background, block, [] (int, int, Colour c) { return c.getRed() > 150 && c.getGreen() > 100 && c.getBlue() < 90; }), area / 4);
    EXPECT_GT (countPixels (background, block, [&] (int, int, Colour c) { return brightness (c) < 50; }), area / 4);

    // The unlit amber lamps beside MONITOR and SAFE.
    for (const auto lamp : { juce::Point<int> (72, 578), juce::Point<int> (276, 578) })
    {
        // Reddish yet with red below 160, i.e. a dim amber that reads as unlit.
        const auto c = background.getPixelAt (lamp.x, lamp.y);
        EXPECT_GT (c.getRed(), c.getBlue() + 20) << lamp.toString();
        EXPECT_LT (c.getRed(), 160) << lamp.toString();
    }
}

//==============================================================================
// Segments a to g of a digit cell, each sampled in its middle, and which digits light them.
struct Segment
{
    // Sample point relative to the cell's top-left corner.
    int x, y;
    // Characters of the digits that light this segment, searched with strchr.
    const char* digits;
};

const Segment segments[] = {
    { 9, 5, "02356789" },  // a, top
    { 14, 10, "01234789" }, // b, upper right
    { 14, 20, "013456789" }, // c, lower right
    { 9, 26, "0235689" },  // d, bottom
    { 4, 20, "0268" },     // e, lower left
    { 4, 10, "045689" },   // f, upper left
    { 9, 15, "2345689" },  // g, middle
};

TEST (Digits, CellsHoldTheDigitsAndTheMinusInAmber)
{
    const auto strip = load (BinaryData::digits_png, BinaryData::digits_pngSize);
    // 341 / 11 = 31 rows per cell; cells 0 to 9 are the digits and cell 10 the minus.
    const int cellHeight = strip.getHeight() / 11;

    for (int cell = 0; cell < 11; ++cell)
    {
        SCOPED_TRACE ("cell " + std::to_string (cell));
        // The strip is 18 wide, so each cell spans the full width.
        const auto area = Rectangle<int> (0, cell * cellHeight, 18, cellHeight);
        const auto at = [&] (int x, int y) { return strip.getPixelAt (x, cell * cellHeight + y); };
        // Box of exactly amber pixels, moved to cell-local coordinates so the same expectations
        // apply to every cell.
        const auto lit = boundsWhere (strip, area, isAmber) - area.getPosition();

        // Corners transparent; every opaque pixel is exactly the amber of the lit segments.
        for (const auto corner : { juce::Point<int> (0, 0), juce::Point<int> (17, 0), juce::Point<int> (0, 30), juce::Point<int> (17, 30) })
            EXPECT_EQ (0, at (corner.x, corner.y).getAlpha()) << corner.toString();

        // Opaque non-amber pixels are forbidden; semi-transparent glow pixels of any colour are
        // allowed.
        EXPECT_EQ (0, countPixels (strip, area, [] (int, int, Colour c) { return c.getAlpha() == 255 && ! isAmber (c); }));

        // The minus has no segment entry; its lit box is a bar ten wide and three tall around rows
        // 13 to 15.
        if (cell == 10)
        {
            EXPECT_EQ (span (4, 13, 13, 15), lit);
            continue;
        }

        for (const auto& segment : segments)
        {
            // '0' + cell is the digit's character; for cell 7 only a, b and c are expected lit.
            const bool shouldLight = std::strchr (segment.digits, '0' + cell) != nullptr;
            EXPECT_EQ (shouldLight, isAmber (at (segment.x, segment.y))) << "segment at " << segment.x << ", " << segment.y;
        }

        if (cell == 1)
        {
            // getRight is exclusive, so the last lit column is getRight() - 1; the one sits in
            // columns 12 to 15.
            EXPECT_EQ (12, lit.getX());
            EXPECT_EQ (15, lit.getRight() - 1);
            EXPECT_TRUE (span (12, 15, 4, 27).contains (lit));
            continue;
        }

        EXPECT_TRUE (span (2, 15, 4, 27).contains (lit)) << lit.toString();

        // Only 0, 2, 6, 8 and 9 go on to the full-box and edge-glow checks.
        if (std::strchr ("02689", '0' + cell) == nullptr)
            continue;

        // Digits with segments on all four sides fill the whole lit box, and their glow reaches the
        // cell's left, right and bottom edges.
        EXPECT_EQ (span (2, 15, 4, 27), lit);
        // Column 0, column 17 and row 30 are the cell's outer edges; a visible pixel on each shows
        // the glow reaches them.
        EXPECT_GT (countPixels (strip, Rectangle<int> (0, area.getY(), 1, cellHeight), [] (int, int, Colour c) { return visible (c); }), 0);
        EXPECT_GT (countPixels (strip, Rectangle<int> (17, area.getY(), 1, cellHeight), [] (int, int, Colour c) { return visible (c); }), 0);
        EXPECT_GT (countPixels (strip, Rectangle<int> (0, area.getY() + 30, 18, 1), [] (int, int, Colour c) { return visible (c); }), 0);
    }
}

TEST (Digits, PointIsATwoByTwoAmberDotOnTheDigitsBottomEdge)
{
    const auto point = load (BinaryData::digit_point_png, BinaryData::digit_point_pngSize);

    // The 2 by 2 dot sits at x 3..4, y 27..28 within the 8 by 34 image.
    EXPECT_EQ (span (3, 4, 27, 28), boundsWhere (point, point.getBounds(), isAmber));
    // Exactly four amber pixels, so the dot has no stray lit neighbours.
    EXPECT_EQ (4, countPixels (point, point.getBounds(), [] (int, int, Colour c) { return isAmber (c); }));
    // The glow around the dot spans the full image width and rows 24 to 30.
    EXPECT_EQ (span (0, 7, 24, 30), boundsWhere (point, point.getBounds(), visible));
    EXPECT_EQ (0, countPixels (point, point.getBounds(), [] (int, int, Colour c) { return c.getAlpha() == 255 && ! isAmber (c); }));
}

//==============================================================================
TEST (Fader, HandleIsOpaqueOverItsBodyWithASoftShadowBelow)
{
    const auto knob = load (BinaryData::fader_knob_png, BinaryData::fader_knob_pngSize);

    // All visible pixels, shadow included, lie within rows 14 to 150 and columns 12 to 339.
    EXPECT_TRUE (span (12, 339, 14, 150).contains (boundsWhere (knob, knob.getBounds(), visible)));
    // The opaque body runs exactly from row 14 to 92.
    EXPECT_EQ (span (12, 339, 14, 92), boundsWhere (knob, knob.getBounds(), [] (Colour c) { return c.getAlpha() == 255; }));
    // A full row and a full column through the body must be opaque, ruling out gaps inside it.
    EXPECT_EQ (0, countPixels (knob, span (12, 339, 53, 53), [] (int, int, Colour c) { return c.getAlpha() != 255; }));
    EXPECT_EQ (0, countPixels (knob, span (175, 175, 14, 92), [] (int, int, Colour c) { return c.getAlpha() != 255; }));

    // The shadow: present just below the body, never opaque, gone by row 150.
    EXPECT_GT (countPixels (knob, span (12, 339, 93, 110), [] (int, int, Colour c) { return visible (c); }), 1000);
    // From row 93 down, across the full width, no pixel may be opaque.
    EXPECT_EQ (0, countPixels (knob, span (0, 349, 93, 154), [] (int, int, Colour c) { return c.getAlpha() == 255; }));
}

TEST (Fader, ReflectionStripsAreTheOnlyVisiblePixelsOfTheShadowImage)
{
    const auto strip = load (BinaryData::fader_shadow_png, BinaryData::fader_shadow_pngSize);
    // Columns 116..127 and 220..231, the same x ranges as the dark slots sampled on the
    // background.
    const auto left = span (116, 127, 0, 102), right = span (220, 231, 0, 102);

    EXPECT_EQ (0, countPixels (strip, strip.getBounds(), [&] (int x, int y, Colour c)
    {
        // Counts mismatches both ways: a visible pixel outside the strips or an invisible one
        // inside them.
        return visible (c) != (left.contains (x, y) || right.contains (x, y));
    }));
}

//==============================================================================
TEST (Switches, EnableFramesDifferAndTurboCornersAreTransparent)
{
    const auto enable = load (BinaryData::enable_button_png, BinaryData::enable_button_pngSize);
    EXPECT_GT (countPixels (enable, span (0, 43, 0, 43), [&] (int x, int y, Colour c)
    {
        // Compares each pixel of the upper frame with the same place 44 rows lower; more than 500
        // of 1936 must differ.
        return c.getARGB() != enable.getPixelAt (x, y + 44).getARGB();
    }), 500);

    const auto turbo = load (BinaryData::turbo_button_png, BinaryData::turbo_button_pngSize);

    // Each of the two 69-row frames: corners at the frame's last column 206 and last row 68 must
    // be transparent, and its inner face opaque.
    for (int top : { 0, 69 })
    {
        for (const auto corner : { juce::Point<int> (0, 0), juce::Point<int> (206, 0), juce::Point<int> (0, 68), juce::Point<int> (206, 68) })
            EXPECT_EQ (0, turbo.getPixelAt (corner.x, top + corner.y).getAlpha()) << top << " " << corner.toString();

        EXPECT_EQ (0, countPixels (turbo, span (12, 194, top + 12, top + 56), [] (int, int, Colour c) { return c.getAlpha() != 255; }));
    }
}

// Geometry of a lever switch, given in frame-local coordinates (each frame is 94 by 85).
struct ExpectedLever
{
    const char* name;
    const char* data;
    int size;
    // down and up bound the visible lever in the off and on frames; lampCore bounds the glow's
    // fully bright red pixels.
    Rectangle<int> down, up, lampCore;
    // Where the lamp glow is centred, checked against the alpha-weighted centroid.
    juce::Point<float> lampCentre;
};

const ExpectedLever levers[] = {
    { "safe", BinaryData::safe_switch_png, BinaryData::safe_switch_pngSize, span (52, 74, 50, 82), span (56, 76, 6, 66),
      span (13, 28, 56, 70), { 20.0f, 63.0f } },
    { "monitor", BinaryData::monitor_switch_png, BinaryData::monitor_switch_pngSize, span (19, 42, 51, 82), span (24, 46, 6, 68),
      span (65, 80, 56, 70), { 72.0f, 63.0f } },
};

TEST (Switches, LeversStandOnATransparentGroundAndLightTheirLamp)
{
    for (const auto& lever : levers)
    {
        SCOPED_TRACE (lever.name);
        const auto image = load (lever.data, lever.size);
        // The off frame is on top and the on frame below, 170 / 2 = 85 rows each.
        const auto offFrame = Rectangle<int> (0, 0, 94, 85), onFrame = Rectangle<int> (0, 85, 94, 85);

        // Off: only the tilted lever is visible.
        EXPECT_EQ (lever.down, boundsWhere (image, offFrame, visible));

        // On: the upright lever and the lamp glow; the glow's bright core lies where the background's lamp is.
        const auto upright = lever.up + juce::Point<int> (0, 85);
        // Visible pixels outside the lever box that lie more than 22 px from the lamp centre.
        int strayPixels = 0;
        double weight = 0, sumX = 0, sumY = 0;

        countPixels (image, onFrame, [&] (int x, int y, Colour c)
        {
            if (! visible (c) || upright.contains (x, y))
                return false;

            // Back to frame-local coordinates so distances compare with lampCentre.
            const juce::Point<float> p ((float) x, (float) (y - 85));

            if (p.getDistanceFrom (lever.lampCentre) > 22.0f)
                ++strayPixels;

            // Alpha-weighted sums give the glow's centroid, which must land within 1 px of
            // lampCentre.
            weight += c.getAlpha();
            sumX += c.getAlpha() * p.x;
            sumY += c.getAlpha() * p.y;
            return true;
        });

        EXPECT_EQ (0, strayPixels);
        ASSERT_GT (weight, 0.0);
        EXPECT_NEAR (lever.lampCentre.x, sumX / weight, 1.0);
        EXPECT_NEAR (lever.lampCentre.y, sumY / weight, 1.0);

        // A 44 by 44 square around the lamp, e.g. safe (20, 63) gives x -2..41, y 41..84, then
        // moved down 85 rows.
        const auto lampArea = Rectangle<float> (44.0f, 44.0f).withCentre (lever.lampCentre).toNearestInt() + juce::Point<int> (0, 85);
        // Clipping to the on frame trims the safe lamp's square to start at x 0 before the search.
        const auto core = boundsWhere (image, lampArea.getIntersection (onFrame), [] (Colour c) { return c.getAlpha() == 255 && c.getRed() == 255; });
        EXPECT_EQ (lever.lampCore + juce::Point<int> (0, 85), core);

        // The upright lever's visible pixels must nearly fill its box, within 4 px on width and
        // height.
        const auto lever_ = boundsWhere (image, upright, visible);
        EXPECT_FALSE (lever_.isEmpty());
        EXPECT_GE (lever_.getWidth(), upright.getWidth() - 4);
        EXPECT_GE (lever_.getHeight(), upright.getHeight() - 4);
    }
}

//==============================================================================
TEST (Logo, OpaquePartsLieInsideTheWordMarksBox)
{
    const auto logo = load (BinaryData::logo_png, BinaryData::logo_pngSize);
    // 151 × 40 = 6040, so more than 1510 pixels inside must be opaque.
    const auto box = span (4, 154, 4, 43);

    EXPECT_TRUE (box.contains (boundsWhere (logo, logo.getBounds(), visible)));
    EXPECT_GT (countPixels (logo, box, [] (int, int, Colour c) { return c.getAlpha() == 255; }), box.getWidth() * box.getHeight() / 4);

    // The underline bar runs almost the full width.
    const auto bar = boundsWhere (logo, span (0, 158, 38, 40), [] (Colour c) { return c.getAlpha() == 255; });
    EXPECT_GE (bar.getWidth(), 130);
}
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    // Keeps JUCE initialised while the tests run; its destructor shuts it down after RUN_ALL_TESTS
    // returns.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
