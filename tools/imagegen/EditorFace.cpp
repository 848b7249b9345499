/*
 * Composes a transparent 350 x 600 picture of the editor from the embedded PNG resources, painting
 * them in the editor's own order so later images cover earlier ones. drawEditorFace lays down the
 * background, the unit panel and the readout, then the child controls, and leaves frame slicing to
 * helpers: drawSwitch picks one of two stacked frames, drawReadout picks cells from an eleven-cell
 * digit strip, and drawFader places the shadow strip and knob from the level.
 */
#include "EditorFace.h"

#include <BinaryData.h>

#include <cstdio>
#include <cstring>

namespace kelvra::imagegen
{
using namespace juce;

namespace
{
    Image embedded (const char* data, int size)
    {
        // ImageCache keeps decoded images keyed by their data, so a resource drawn again for
        // another face is not decoded again.
        return ImageCache::getFromMemory (data, size);
    }

    // drawTickBox of the switch look-and-feels: the off frame above, the on frame below.
    void drawSwitch (Graphics& g, const Image& image, Point<int> at, bool on)
    {
        // Integer halving: an image with an odd height loses its last row, and the on frame starts
        // at row h2.
        const auto w = image.getWidth(), h2 = image.getHeight() / 2;
        g.drawImage (image, at.x, at.y, w, h2, 0, on ? h2 : 0, w, h2);
    }

    void drawReadout (Graphics& g, double value)
    {
        const auto digits = embedded (BinaryData::digits_png, BinaryData::digits_pngSize);
        const auto point = embedded (BinaryData::digit_point_png, BinaryData::digit_point_pngSize);
        // The digit strip holds eleven equal cells stacked vertically: 0 to 9, then the minus sign
        // in cell 10.
        const auto slotWidth = digits.getWidth(), cellHeight = digits.getHeight() / 11;

        // Six bytes hold at most five characters plus the terminator, and snprintf cuts longer
        // text to five.
        char text[6] {};
        std::snprintf (text, sizeof (text), "%.1f", value);
        const auto len = (int) std::strlen (text);
        // Right-aligns the text in five slots from x = 78. At Level 0.5 in dB the text is "9.0"
        // with len 3, so the first glyph starts at 78 + 2 * slotWidth.
        auto x = 78 + (5 - len) * slotWidth;

        for (int i = 0; i < len; ++i)
        {
            // Each advance depends on the character before it: after a point it is the point
            // image's width less 4, otherwise one full slot.
            if (i > 0)
                x += text[i - 1] == '.' ? point.getWidth() - 4 : slotWidth;

            const auto c = text[i];

            if (c == '.')
            {
                g.drawImage (point, x, 18, point.getWidth(), point.getHeight(), 0, 0, point.getWidth(), point.getHeight());
                continue;
            }

            // Any character other than a digit or '-' draws cell 0.
            const auto cell = (c >= '0' && c <= '9') ? c - '0' : (c == '-' ? 10 : 0);
            g.drawImage (digits, x, 18, slotWidth, cellHeight, 0, cell * cellHeight, slotWidth, cellHeight);
        }
    }

    // drawLinearSliderThumb of CustomLookAndFeel for the editor's 350 x 416 vertical fader at (0, 65).
    void drawFader (Graphics& g, float level)
    {
        const auto strip = embedded (BinaryData::fader_shadow_png, BinaryData::fader_shadow_pngSize);
        const auto knob = embedded (BinaryData::fader_knob_png, BinaryData::fader_knob_pngSize);

        // Restores the clip and origin on return, so the switches drawn after the fader are placed
        // in face coordinates again.
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (0, 65, 350, 416);
        g.setOrigin (0, 65);

        const float r = 12.0f, maxSliderPos = 404.0f;
        // Level 1 maps to 12 and level 0 maps to 404. Level 0.5 gives 12 + 0.5 * 392 = 208.
        const auto sliderPos = 12.0f + (1.0f - level) * 392.0f;
        const auto d = r + maxSliderPos;
        // Uses the same proportion as the knob, but adds 60 and scales by 0.76, so the shadow
        // moves less than the knob for the same change in level.
        const auto ys = (int) (((maxSliderPos - (float) (strip.getHeight() / 2) - r) / d * sliderPos + 60.0f) * 0.76f - r);
        // At sliderPos 208, 208 / 416 is exactly 0.5, so yk = (392 - knobHeight / 2) / 2 - 12.
        const auto yk = (int) ((maxSliderPos - (float) (knob.getHeight() / 2) - r) / d * sliderPos - r);

        g.drawImage (strip, 0, ys, 350, strip.getHeight(), 0, 0, 350, strip.getHeight());
        g.drawImage (knob, 0, yk, 350, knob.getHeight(), 0, 0, 350, knob.getHeight());
    }
} // namespace

Image drawEditorFace (const FaceState& state)
{
    // Starts fully transparent, so any pixel that no resource covers stays clear.
    Image face (Image::ARGB, 350, 600, true);
    Graphics g (face);
    g.setImageResamplingQuality (Graphics::lowResamplingQuality);

    // What the editor paints itself.
    g.drawImageAt (state.turbo ? embedded (BinaryData::background_turbo_png, BinaryData::background_turbo_pngSize)
                               : embedded (BinaryData::background_png, BinaryData::background_pngSize),
                   0, 0);

    if (state.decibel)
        g.drawImageAt (embedded (BinaryData::unit_db_png, BinaryData::unit_db_pngSize), 82, 13);

    // Level 0.5 reads 9.0 in dB, or 50.0 when decibel is off.
    drawReadout (g, (double) state.level * (state.decibel ? 18.0 : 100.0));

    // The child controls, bottom to top.
    drawSwitch (g, embedded (BinaryData::enable_button_png, BinaryData::enable_button_pngSize), { 12, 10 }, state.enable);
    drawFader (g, state.level);
    drawSwitch (g, embedded (BinaryData::turbo_button_png, BinaryData::turbo_button_pngSize), { 72, 492 }, state.turbo);
    drawSwitch (g, embedded (BinaryData::safe_switch_png, BinaryData::safe_switch_pngSize), { 256, 515 }, state.safe);
    drawSwitch (g, embedded (BinaryData::monitor_switch_png, BinaryData::monitor_switch_pngSize), { 0, 515 }, state.monitor);
    g.drawImageAt (embedded (BinaryData::logo_png, BinaryData::logo_pngSize), 185, 11);
    // Painted last at the readout's corner, so it lies over the digits and the unit panel.
    g.drawImageAt (embedded (BinaryData::transparent_png, BinaryData::transparent_pngSize), 79, 12);

    return face;
}
} // namespace kelvra::imagegen
