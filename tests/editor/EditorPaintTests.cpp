/*
 * Compares pixel snapshots of the editor with reference images built by compose, which draws the
 * embedded artwork at the coordinates the window layout fixes. A Face describes one expected look:
 * background, unit, readout glyphs, switch frames and the fader's strip and handle positions.
 * firstDifference scans an area pixel by pixel and reports the first mismatch plus the total
 * count, so an empty string means a match. Tests restrict the comparison to topBand or faderBounds
 * when the Face leaves the other part unspecified. The last test checks that the artwork itself
 * tells each state apart, so a pass elsewhere means something.
 */
#include "EditorHarness.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

// Snapshots of the editor, rendered without a display, against a window face composed here
// from the embedded images at the positions the window layout fixes.
namespace
{
    // One readout character and its left edge; every glyph is drawn at y 18.
    struct Glyph
    {
        char character;
        int x;
    };

    // A default Face is the plain background in percent, with no digits, every switch off, and the
    // strip and handle at the fader's top.
    struct Face
    {
        bool turbo = false;
        bool decibel = false;
        std::vector<Glyph> readout;
        bool enableOn = false, turboOn = false, safeOn = false, monitorOn = false;
        // Tops of the fader's reflection strip and handle, in the fader's coordinates.
        int stripTop = 0, handleTop = 0;
    };

    // "0.0": digits are 18 pixels wide (114 to 132) and the point fills 132 to 136, so the digit
    // after the point starts at 136.
    const std::vector<Glyph> zeroReadout { { '0', 114 }, { '.', 132 }, { '0', 136 } };
    // In fader coordinates; compose adds faderBounds' top, 65.
    const int stripAtLevelZero = 285, handleAtLevelZero = 293;

    // 350 by 416 from y 65, so it ends at y 481, just above the Turbo frame at 492.
    const juce::Rectangle<int> faderBounds { 0, 65, 350, 416 };
    const juce::Rectangle<int> topBand { 0, 0, 350, 65 }; // the Enable switch, the readout and the logo

    void drawAt (juce::Graphics& g, const juce::Image& image, int x, int y)
    {
        g.drawImageAt (image, x, y);
    }

    // Each switch image stacks its off frame above its on frame, so "on" selects the lower half.
    void drawFrame (juce::Graphics& g, const char* name, bool on, int x, int y)
    {
        const auto image = embedded (name);
        const auto frameHeight = image.getHeight() / 2;
        drawAt (g, image.getClippedImage ({ 0, on ? frameHeight : 0, image.getWidth(), frameHeight }), x, y);
    }

    juce::Image compose (const Face& face)
    {
        // Cleared to transparent, the same size as the editor's snapshot.
        juce::Image image (juce::Image::ARGB, 350, 600, true);
        juce::Graphics g (image);

        drawAt (g, embedded (face.turbo ? "background_turbo_png" : "background_png"), 0, 0);

        if (face.decibel)
            drawAt (g, embedded ("unit_db_png"), 82, 13);

        const auto digits = embedded ("digits_png");

        for (const auto& glyph : face.readout)
        {
            // Digit cells are 18 by 31 and stacked vertically, so digit n is cut from y n × 31,
            // e.g. '8' from y 248.
            if (glyph.character == '.')
                drawAt (g, embedded ("digit_point_png"), glyph.x, 18);
            else
                drawAt (g, digits.getClippedImage ({ 0, (glyph.character - '0') * 31, 18, 31 }), glyph.x, 18);
        }

        drawFrame (g, "enable_button_png", face.enableOn, 12, 10);

        {
            // Restores the full clip at the end of this block, so the switches below draw outside
            // the fader area.
            juce::Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (faderBounds);
            // The clip cuts off any part of the strip or handle that leaves the fader area, e.g.
            // the handle at -2 for Level 1.
            drawAt (g, embedded ("fader_shadow_png"), 0, faderBounds.getY() + face.stripTop);
            drawAt (g, embedded ("fader_knob_png"), 0, faderBounds.getY() + face.handleTop);
        }

        drawFrame (g, "turbo_button_png", face.turboOn, 72, 492);
        drawFrame (g, "safe_switch_png", face.safeOn, 256, 515);
        drawFrame (g, "monitor_switch_png", face.monitorOn, 0, 515);
        drawAt (g, embedded ("logo_png"), 185, 11);
        return image;
    }

    // Describes the first pixel that differs inside the area, or returns an empty string.
    std::string firstDifference (const juce::Image& actual, const juce::Image& expected, juce::Rectangle<int> area)
    {
        // Counts every differing pixel but keeps a description of only the first.
        int count = 0;
        std::string first;

        for (int y = area.getY(); y < area.getBottom(); ++y)
        {
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto a = actual.getPixelAt (x, y), e = expected.getPixelAt (x, y);

                // Comparing whole ARGB values counts any change of alpha or colour.
                if (a.getARGB() != e.getARGB() && count++ == 0)
                    first = "(" + std::to_string (x) + ", " + std::to_string (y) + ") is " + a.toDisplayString (true).toStdString()
                          + ", expected " + e.toDisplayString (true).toStdString();
            }
        }

        // E.g. "(3, 4) is …, expected … (12 pixels differ)".
        return count == 0 ? std::string() : first + " (" + std::to_string (count) + " pixels differ)";
    }

    std::string firstDifference (const juce::Image& actual, const juce::Image& expected)
    {
        // Covers the whole reference image.
        return firstDifference (actual, expected, expected.getBounds());
    }

    void setParameter (juce::AudioParameterBool& parameter, bool on) { parameter.setValueNotifyingHost (on ? 1.0f : 0.0f); }
}

//==============================================================================
struct ReadoutCase
{
    float level;
    bool decibel;
    std::vector<Glyph> glyphs;
};

void PrintTo (const ReadoutCase& row, std::ostream* os) { *os << "Level " << row.level << (row.decibel ? " in dB" : " in percent"); }

class Readout : public testing::TestWithParam<ReadoutCase>
{
};

TEST_P (Readout, GlyphsSitInTheirSlots)
{
    const auto& row = GetParam();
    EditorHarness harness;
    harness.processor.parameters().levelParam->setValueNotifyingHost (row.level);
    harness.processor.setDecibel (row.decibel);
    harness.tick();

    Face face;
    face.decibel = row.decibel;
    // Glyphs are right-aligned on the point: the last digit sits at 136 after the point at 132,
    // and earlier digits step 18 pixels left, to 114, 96 and 78.
    face.readout = row.glyphs;
    face.enableOn = true;

    // Only the top band is compared, because this Face leaves the fader at its defaults rather
    // than where Level puts it.
    EXPECT_EQ (firstDifference (harness.snapshot(), compose (face), topBand), "");
}

// 100.0, 18.0, 5.5 (0.055 x 100, and 0.306 x 18 = 5.508) and 0.0, in both units.
INSTANTIATE_TEST_SUITE_P (Values, Readout,
                          testing::Values (ReadoutCase { 1.0f, false, { { '1', 78 }, { '0', 96 }, { '0', 114 }, { '.', 132 }, { '0', 136 } } },
                                           ReadoutCase { 1.0f, true, { { '1', 96 }, { '8', 114 }, { '.', 132 }, { '0', 136 } } },
                                           ReadoutCase { 0.055f, false, { { '5', 114 }, { '.', 132 }, { '5', 136 } } },
                                           ReadoutCase { 0.306f, true, { { '5', 114 }, { '.', 132 }, { '5', 136 } } },
                                           ReadoutCase { 0.0f, false, zeroReadout },
                                           ReadoutCase { 0.0f, true, zeroReadout }));

TEST (Readout, UsesAPointWhateverTheProcessLocale)
{
    const std::string previous = std::setlocale (LC_ALL, nullptr);
    // The previous locale name was copied first, because this call may overwrite the buffer
    // setlocale returned.
    ASSERT_NE (std::setlocale (LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";

    // In this locale the C library itself writes a decimal comma.
    char text[8];
    // Confirms that the locale really is active, so a point in the snapshot proves the editor
    // formats without the C library's locale.
    std::snprintf (text, sizeof (text), "%.1f", 5.5);
    EXPECT_STREQ (text, "5,5");

    EditorHarness harness;
    harness.processor.parameters().levelParam->setValueNotifyingHost (0.055f);
    harness.tick();
    const auto snapshot = harness.snapshot();
    // Restored straight after the snapshot, so a failing comparison cannot leave the locale
    // changed for later tests.
    std::setlocale (LC_ALL, previous.c_str());

    Face face;
    face.readout = { { '5', 114 }, { '.', 132 }, { '5', 136 } };
    face.enableOn = true;
    EXPECT_EQ (firstDifference (snapshot, compose (face), topBand), "");
}

//==============================================================================
struct SwitchCase
{
    const char* name;
    bool enable, turbo, safe, monitor;
};

void PrintTo (const SwitchCase& row, std::ostream* os) { *os << row.name; }

class Switches : public testing::TestWithParam<SwitchCase>
{
};

TEST_P (Switches, ShowTheirFrameAndTurboLightsTheGrilles)
{
    const auto& row = GetParam();
    EditorHarness harness;
    auto& processor = harness.processor;
    setParameter (*processor.parameters().enableParam, row.enable);
    setParameter (*processor.parameters().turboParam, row.turbo);
    setParameter (*processor.parameters().safeParam, row.safe);
    setParameter (*processor.parameters().monitorParam, row.monitor);
    // Level stays 0, so the fader sits at its level-zero positions and the whole image can be
    // compared.
    harness.tick();

    Face face;
    face.turbo = row.turbo;
    face.readout = zeroReadout;
    face.enableOn = row.enable;
    face.turboOn = row.turbo;
    face.safeOn = row.safe;
    face.monitorOn = row.monitor;
    // With Level at 0, the fader's strip and handle take their level-zero positions.
    face.stripTop = stripAtLevelZero;
    face.handleTop = handleAtLevelZero;

    EXPECT_EQ (firstDifference (harness.snapshot(), compose (face)), "");
}

INSTANTIATE_TEST_SUITE_P (States, Switches,
                          testing::Values (SwitchCase { "AllOff", false, false, false, false },
                                           SwitchCase { "AllOn", true, true, true, true },
                                           SwitchCase { "EnableOn", true, false, false, false },
                                           SwitchCase { "TurboOn", false, true, false, false },
                                           SwitchCase { "SafeOn", false, false, true, false },
                                           SwitchCase { "MonitorOn", false, false, false, true }),
                          [] (const auto& row) { return std::string (row.param.name); });

TEST (Switches, AllShowOnUntilTheFirstTick)
{
    EditorHarness harness;

    Face face;
    face.readout = zeroReadout;
    // Before the first tick every switch shows its on frame, whatever its parameter holds.
    face.enableOn = face.turboOn = face.safeOn = face.monitorOn = true;
    // The fader keeps the slider's initial value 0 until the first tick.
    face.stripTop = stripAtLevelZero;
    face.handleTop = handleAtLevelZero;

    EXPECT_EQ (firstDifference (harness.snapshot(), compose (face)), "");
}

//==============================================================================
struct FaderCase
{
    float level;
    int handleTop, stripTop;
};

void PrintTo (const FaderCase& row, std::ostream* os) { *os << "Level " << row.level; }

class Fader : public testing::TestWithParam<FaderCase>
{
};

TEST_P (Fader, HandleAndReflectionsFollowLevel)
{
    EditorHarness harness;
    // Rows: the strip moves 122 pixels per half of Level (285, 163, 41), and the handle moves from
    // 293 through 145 to -2.
    harness.processor.parameters().levelParam->setValueNotifyingHost (GetParam().level);
    harness.tick();

    Face face;
    face.readout = zeroReadout;
    face.enableOn = true;
    face.stripTop = GetParam().stripTop;
    face.handleTop = GetParam().handleTop;

    // Only the fader area is compared, because this Face's readout stays at "0.0" whatever the
    // level.
    EXPECT_EQ (firstDifference (harness.snapshot(), compose (face), faderBounds), "");
}

// Truncation toward zero puts the handle at -2, not -3, at Level 1.
INSTANTIATE_TEST_SUITE_P (Levels, Fader,
                          testing::Values (FaderCase { 1.0f, -2, 41 },
                                           FaderCase { 0.5f, 145, 163 },
                                           FaderCase { 0.0f, 293, 285 }));

//==============================================================================
TEST (Badge, IsARedDiscWithAWhiteMark)
{
    EditorHarness harness;
    harness.tick();
    const auto without = harness.snapshot();

    // Shown directly, without an update check, to test only how the badge is drawn.
    harness.controls().notice.setVisible (true);
    const auto with = harness.snapshot();

    // The badge's top-left corner in editor coordinates; at adds this offset to badge-relative
    // points.
    const juce::Point<int> origin { 320, 6 };
    const auto at = [&] (int x, int y) { return with.getPixelAt (origin.x + x, origin.y + y); };

    for (const auto point : { juce::Point<int> { 5, 12 }, { 18, 12 }, { 12, 15 }, { 12, 2 } })
        EXPECT_EQ (at (point.x, point.y), juce::Colour (0xffff0000)) << "disc at " << point.toString();

    for (const auto point : { juce::Point<int> { 10, 4 }, { 13, 13 }, { 10, 17 }, { 13, 20 } })
        EXPECT_EQ (at (point.x, point.y), juce::Colour (0xffffffff)) << "mark at " << point.toString();

    // Nothing outside the disc changes: not the corners of its square, not the logo beneath.
    const juce::Rectangle<int> badge { origin.x, origin.y, 24, 24 };
    // Corners of the 24-pixel square lie outside a disc, so they must keep the pixels from the
    // snapshot without the badge.
    EXPECT_EQ (with.getPixelAt (badge.getX(), badge.getY()), without.getPixelAt (badge.getX(), badge.getY()));
    EXPECT_EQ (with.getPixelAt (badge.getRight() - 1, badge.getBottom() - 1), without.getPixelAt (badge.getRight() - 1, badge.getBottom() - 1));

    auto outside = with;
    {
        juce::Graphics g (outside);
        // Painting the badge-free pixels back over the badge square and comparing the whole image
        // shows that nothing outside the square changed.
        g.drawImage (without.getClippedImage (badge), badge.toFloat());
    }
    EXPECT_EQ (firstDifference (outside, without), "");
}

//==============================================================================
TEST (Controls, LookTheSameWhenHoveredOrPressed)
{
    EditorHarness harness;
    harness.processor.parameters().levelParam->setValueNotifyingHost (0.5f);
    harness.tick();
    const auto controls = harness.controls();
    // Made visible before the reference snapshot, so the badge's hover and press looks are checked
    // as well.
    controls.notice.setVisible (true);
    const auto before = harness.snapshot();

    for (auto* button : std::initializer_list<juce::Button*> { &controls.enable, &controls.turbo, &controls.safe,
                                                               &controls.monitor, &controls.logo, &controls.unit, &controls.notice })
    {
        for (const auto state : { juce::Button::buttonOver, juce::Button::buttonDown })
        {
            // Forces the visual state directly, without any mouse events.
            button->setState (state);
            EXPECT_EQ (firstDifference (harness.snapshot(), before), "") << button->getName() << " in state " << (int) state;
        }

        // Reset before the next button, so each snapshot differs from the reference only in the
        // button under test.
        button->setState (juce::Button::buttonNormal);
    }

    // A press on the rail neither moves the handle nor changes its look.
    auto& fader = controls.level;
    // In fader coordinates, well above the handle, which starts at y 145 at Level 0.5.
    const juce::Point<float> onRail { 175.0f, 30.0f };
    // The slider first gets an enter event at the same point, so the press that follows is a
    // hovered press, as with a real mouse.
    fader.mouseEnter (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), onRail, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                        &fader, &fader, juce::Time::getCurrentTime(), onRail, juce::Time::getCurrentTime(), 0, false));
    mouse::press (fader, onRail);
    EXPECT_EQ (firstDifference (harness.snapshot(), before), "");
    mouse::release (fader, onRail, onRail);
    // The press on the rail left Level unchanged.
    EXPECT_FLOAT_EQ (harness.processor.parameters().levelParam->get(), 0.5f);
}

//==============================================================================
// Guards the tests above against artwork in which the states they tell apart look alike.
TEST (Artwork, DistinguishesEveryStateTheEditorShows)
{
    const auto differs = [] (const juce::Image& a, const juce::Image& b) { return ! firstDifference (a, b).empty(); };
    const auto frame = [] (const char* name, bool on)
    {
        const auto image = embedded (name);
        // Copied so that the comparison reads the frame's own pixels as a separate image.
        return image.getClippedImage ({ 0, on ? image.getHeight() / 2 : 0, image.getWidth(), image.getHeight() / 2 }).createCopy();
    };

    for (const auto* name : { "enable_button_png", "turbo_button_png", "safe_switch_png", "monitor_switch_png" })
        EXPECT_TRUE (differs (frame (name, false), frame (name, true))) << name;

    const auto background = embedded ("background_png");
    EXPECT_TRUE (differs (background, embedded ("background_turbo_png")));
    // The background's pixels under the unit position (82, 13) must differ from the decibel
    // overlay, or the unit check could never fail.
    EXPECT_TRUE (differs (background.getClippedImage ({ 82, 13, 93, 41 }).createCopy(), embedded ("unit_db_png")));

    const auto digits = embedded ("digits_png");
    // Cells 1 to 10 are each compared with cell 0 only, not with each other.
    for (int cell = 1; cell < 11; ++cell)
        EXPECT_TRUE (differs (digits.getClippedImage ({ 0, 0, 18, 31 }).createCopy(), digits.getClippedImage ({ 0, cell * 31, 18, 31 }).createCopy())) << cell;
}
