/*
 * Paints every image the editor uses: the window face with its variants, the readout digit strips,
 * the logo, the fader handle and the slot reflections behind it, and the two-frame buttons and
 * switches. drawAllImages returns them as named images. The rectangles and points at the top tie
 * each painted part to a fixed editor position. A few helpers turn a path into a raster layer (a
 * glow, an emboss, a neon core) by rendering its coverage into an image and reading it back pixel
 * by pixel. Multi-frame images stack the off frame above the on frame in one image, and each frame
 * is drawn under a shifted origin and a clip of its own.
 */
#include "Artwork.h"

#include "Lettering.h"
#include "Materials.h"

#include <array>
#include <cmath>

namespace kelvra::imagegen
{
using namespace juce;

namespace
{
    //==============================================================================
    // Fixed positions and sizes the editor relies on, in editor pixels (a Rectangle<int> holds x, y, width, height).
    const Colour amber (255, 154, 45);

    // Same 44 x 44 size as each of the two frames in the enable button image, so a frame laid over
    // the well fills it exactly.
    const Rectangle<int> enableWell (12, 10, 44, 44);
    // An int Rectangle's right and bottom edges are exclusive, so x 65 with width 5 covers columns
    // 65..69, as the range notes here and below state.
    const Rectangle<int> hazardStrip (65, 4, 5, 56);        // x 65..69, y 4..59
    // drawAllImages crops unit_db.png from the decibel background with this rectangle, so that
    // image is 93 x 41; both unit label cells below lie wholly inside it (x 155..173 within
    // 82..174, y 18..48 within 13..53).
    const Rectangle<int> readoutPanel (82, 13, 93, 41);     // x 82..174, y 13..53
    const Rectangle<int> percentLabel (155, 18, 19, 15);    // x 155..173, y 18..32
    const Rectangle<int> decibelLabel (155, 34, 19, 15);    // x 155..173, y 34..48
    // drawScale puts 11 ticks 23 pixels apart from this line's top: 105 + 10 × 23 = 335, the last
    // row the line covers, so the first and last ticks sit on the line's ends.
    const Rectangle<float> scaleLine (173, 105, 3, 231);    // x 173..175, y 105..335
    const Rectangle<float> maxLabel (164, 92, 22, 9);
    const Rectangle<float> offLabel (163, 468, 25, 13);     // x 163..187, y 468..480
    const Rectangle<float> hazardBlock (157, 344, 36, 108); // x 157..192, y 344..451
    // The fader handle's grooves at 123.5 and 227.5 are measured at pixel centres (x + 0.5), so
    // they fall on columns 123 and 227, the columns of these slot centres.
    const std::array<float, 2> slotCentres { 123.0f, 227.0f }; // slots x 111..134 and 215..238
    // The turbo button image is 207 wide as well, matching this window's width.
    const Rectangle<int> turboWindow (73, 502, 207, 64);    // x 73..279, y 502..565
    // drawBackground draws these with seeds 61 and 62, and both glow only in the turbo background.
    const std::array<Rectangle<int>, 2> grilles { Rectangle<int> (0, 499, 36, 67),     // x 0..35, y 499..565
                                                  Rectangle<int> (317, 499, 33, 67) }; // x 317..349
    // Lamp centres in pixel-edge coordinates: the lamp beside MONITOR covers pixels 65..80 around (72, 578).
    const Point<float> monitorLamp (73.0f, 578.5f), safeLamp (277.0f, 578.5f);
    // drawJackSocket draws these with seeds 71 and 72.
    const Point<float> monitorJack (33.5f, 575.0f), safeJack (321.0f, 574.5f);

    // Lever boxes inside a 94 x 85 switch frame (x, y, w, h) and the lamp glow centre.
    struct LeverLayout
    {
        // down is the lever box in the off frame (tilted lever) and up the box in the on frame
        // (upright lever); both are in the frame's own coordinates, 0..94 by 0..85.
        Rectangle<float> down, up;
        // Centre of the lamp glow that paintLampGlow paints into the on frame only.
        Point<float> lamp;
    };

    // The lamp sits at x 21 on this switch and at x 73 on the monitor switch, on opposite sides of
    // the lever.
    const LeverLayout safeLever { { 52, 50, 23, 33 }, { 56, 6, 21, 61 }, { 21.0f, 63.5f } };
    const LeverLayout monitorLever { { 19, 51, 24, 32 }, { 24, 6, 23, 63 }, { 73.0f, 63.5f } };

    // Base colour for the top and bottom bands; the middle band uses it a touch darker.
    const Colour steel (0xff3e4044);

    //==============================================================================
    Image brushedLayer (Rectangle<int> area, Colour base, float streak, uint32 seed, bool vertical)
    {
        // The layer is sized to the area but carries no position; each caller draws it at the
        // area's origin. The 0.05 argument is the same for every layer made here.
        return makeBrushedMetal (area.getWidth(), area.getHeight(), base, streak, 0.05f, seed, vertical);
    }

    // at is where the image's top-left corner lands; the clip keeps the image inside shape.
    // ScopedSaveState restores the clip and the opacity on return, so later drawing is neither
    // clipped nor faded.
    void fillWithImage (Graphics& g, const Path& shape, const Image& image, Point<int> at, float alpha = 1.0f)
    {
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (shape);
        g.setOpacity (alpha);
        g.drawImageAt (image, at.x, at.y);
    }

    // A soft glow of the given shape: the shape rendered into a layer, blurred, drawn back.
    void drawGlow (Graphics& g, const Path& shape, Colour colour, float radius, Rectangle<int> area, float strokeWidth = 0.0f)
    {
        // The layer reaches margin pixels past the area on every side so the blur has room to
        // spread. Example: radius 2.2 gives ceil(6.6) + 2 = 9, so a 19 x 15 cell becomes a 37 x 33
        // layer.
        const auto margin = (int) std::ceil (radius * 3.0f) + 2;
        const auto box = area.expanded (margin);
        Image layer (Image::ARGB, box.getWidth(), box.getHeight(), true);
        {
            Graphics lg (layer);
            lg.setColour (colour);
            // The shape is in the caller's coordinates; this translation maps the layer's box
            // origin to the layer's (0, 0). Parts of the shape outside the box are cut off.
            const auto shift = AffineTransform::translation ((float) -box.getX(), (float) -box.getY());

            // A positive width strokes the outline only (the turbo tube uses 3.0), otherwise the
            // whole shape is filled.
            if (strokeWidth > 0.0f)
                lg.strokePath (shape, PathStrokeType (strokeWidth), shift);
            else
                lg.fillPath (shape, shift);
        }
        // Drawn back at the box origin, undoing the shift above so the glow lands under the shape.
        g.drawImageAt (blurred (layer, radius), box.getX(), box.getY());
    }

    // The shape's coverage in an image of the area's size (white, alpha = coverage).
    Image renderMask (const Path& shape, Rectangle<int> area)
    {
        // The true argument clears the image to transparent, so pixels outside the shape keep
        // alpha 0.
        Image mask (Image::ARGB, area.getWidth(), area.getHeight(), true);
        Graphics mg (mask);
        mg.setColour (Colours::white);
        mg.fillPath (shape, AffineTransform::translation ((float) -area.getX(), (float) -area.getY()));
        return mask;
    }

    // Samples outside the image read as uncovered, so the shape's edges at the border of the area
    // still count as edges.
    float alphaAt (const Image::BitmapData& data, int x, int y, int w, int h)
    {
        if (x < 0 || y < 0 || x >= w || y >= h)
            return 0.0f;

        return data.getPixelColour (x, y).getFloatAlpha();
    }

    // Light on the upper-left edges of the shape and shade on the lower-right ones, computed from the
    // shape's coverage so that overlapping strokes of one letter show no inner seams.
    void drawEmboss (Graphics& g, const Path& shape, Rectangle<int> area, float light, float shade)
    {
        // The hard mask decides which pixels get light or shade; its lightly blurred copy supplies
        // the slope across each edge.
        const auto mask = renderMask (shape, area);
        const auto soft = blurred (mask, 0.9f);
        Image layer (Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            const Image::BitmapData m (mask, Image::BitmapData::readOnly);
            const Image::BitmapData b (soft, Image::BitmapData::readOnly);
            Image::BitmapData out (layer, Image::BitmapData::writeOnly);
            const auto w = area.getWidth(), h = area.getHeight();

            for (int y = 0; y < h; ++y)
            {
                for (int x = 0; x < w; ++x)
                {
                    const auto cover = alphaAt (m, x, y, w, h);

                    // Pixels outside the shape are skipped, so the emboss never darkens or
                    // lightens anything around the shape.
                    if (cover <= 0.0f)
                        continue;

                    // Slope is the blurred coverage up-left minus down-right. On an upper-left
                    // edge the up-left neighbour is outside and the down-right one inside, so
                    // slope is negative and the pixel turns white. Example: slope −0.3 with light
                    // 1.6 gives white at alpha min(1, 0.48) × cover.
                    const auto slope = alphaAt (b, x - 1, y - 1, w, h) - alphaAt (b, x + 1, y + 1, w, h);
                    // Positive slope (lower-right edges) gives black scaled by shade; a pixel with
                    // slope 0, deep inside a stroke, gets alpha 0.
                    const auto colour = slope < 0.0f ? Colours::white.withAlpha (jmin (1.0f, -slope * light) * cover)
                                                     : Colours::black.withAlpha (jmin (1.0f, slope * shade) * cover);
                    out.setPixelColour (x, y, colour);
                }
            }
        }
        // Drawn over the shape at the area's origin; pixels never written stay transparent.
        g.drawImageAt (layer, area.getX(), area.getY());
    }

    // The hot core of neon lettering: a light colour along the middle of each stroke.
    void drawNeonCore (Graphics& g, const Path& shape, Rectangle<int> area, Colour core)
    {
        // Both layers are the area's size, so the loop below reads mask and blur at the same x, y
        // without an offset.
        const auto mask = renderMask (shape, area);
        const auto soft = blurred (mask, 1.4f);
        Image layer (Image::ARGB, area.getWidth(), area.getHeight(), true);
        {
            const Image::BitmapData m (mask, Image::BitmapData::readOnly);
            const Image::BitmapData b (soft, Image::BitmapData::readOnly);
            Image::BitmapData out (layer, Image::BitmapData::writeOnly);

            for (int y = 0; y < area.getHeight(); ++y)
            {
                for (int x = 0; x < area.getWidth(); ++x)
                {
                    // Blurred coverage is highest along the middle of a stroke; values up to 0.55
                    // give nothing and 0.95 or more gives full strength. Example: 0.75 gives (0.75
                    // − 0.55) / 0.4 = 0.5.
                    const auto inner = jlimit (0.0f, 1.0f, (b.getPixelColour (x, y).getFloatAlpha() - 0.55f) / 0.4f);

                    // Multiplied by the hard mask so the core stays inside the stroke even where
                    // the blur is high.
                    if (inner > 0.0f)
                        out.setPixelColour (x, y, core.withAlpha (inner * m.getPixelColour (x, y).getFloatAlpha()));
                }
            }
        }
        g.drawImageAt (layer, area.getX(), area.getY());
    }

    //==============================================================================
    // Background: the window face.

    void drawReadoutPanel (Graphics& g)
    {
        // Float copy of the panel for the gradients and paths; the pixel loop and the clip use the
        // int rectangle.
        const auto panel = readoutPanel.toFloat();

        // Bezel: a dark, sunk steel frame around the glass.
        const auto bezel = panel.expanded (3.0f);
        // The bezel extends 3 pixels past the glass on each side; its bevel is drawn 1 pixel
        // further out.
        g.setColour (Colour (0xff1b1c1e));
        g.fillRoundedRectangle (bezel, 3.0f);
        drawBevel (g, bezel.expanded (1.0f), 4.0f, 1.5f, false, 0.8f);

        // Glass: greenish black, darker towards the bottom, with a fine grain against banding.
        Image glass (Image::ARGB, readoutPanel.getWidth(), readoutPanel.getHeight(), false);
        {
            // The glass image is not cleared on creation; the loop writes every pixel with alpha
            // 1, so no old pixel survives.
            Image::BitmapData data (glass, Image::BitmapData::writeOnly);

            for (int y = 0; y < glass.getHeight(); ++y)
            {
                for (int x = 0; x < glass.getWidth(); ++x)
                {
                    // Dividing by height − 1 (40) makes fy run exactly 0..1 from the first row to
                    // the last; fx divides by 92 the same way.
                    const auto fy = (float) y / (float) (glass.getHeight() - 1);
                    const auto fx = (float) x / (float) (glass.getWidth() - 1);
                    const auto grain = (hashNoise (x, y, 71) - 0.5f) * 0.012f;
                    // Brightness falls towards the bottom and the right. Example: the top-left
                    // pixel is 0.085 and the bottom-right 0.085 − 0.05 − 0.015 = 0.02, each ±0.006
                    // of grain.
                    const auto v = 0.085f - 0.05f * fy - 0.015f * fx + grain;
                    // Green keeps the full value while red is scaled by 0.62 and blue by 0.74,
                    // giving the greenish black.
                    data.setPixelColour (x, y, Colour::fromFloatRGBA (v * 0.62f, v * 1.0f, v * 0.74f, 1.0f));
                }
            }
        }
        g.drawImageAt (glass, readoutPanel.getX(), readoutPanel.getY());

        // The clip holds for the shades, the sheen and the bottom line, and is lifted when the
        // function returns.
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (readoutPanel);

        // Inner shadow along the top and left edges of the recess.
        ColourGradient topShade (Colours::black.withAlpha (0.75f), 0.0f, panel.getY(), Colours::transparentBlack, 0.0f, panel.getY() + 5.0f, false);
        g.setGradientFill (topShade);
        g.fillRect (panel.withHeight (5.0f));
        ColourGradient leftShade (Colours::black.withAlpha (0.6f), panel.getX(), 0.0f, Colours::transparentBlack, panel.getX() + 4.0f, 0.0f, false);
        g.setGradientFill (leftShade);
        g.fillRect (panel.withWidth (4.0f));

        // A faint diagonal reflection across the glass.
        Path sheen;
        // The band leans left towards the bottom; its lower-left corner lies 14 pixels left of the
        // panel and is cut by the clip.
        sheen.addQuadrilateral (panel.getX() + 8.0f, panel.getY(), panel.getX() + 40.0f, panel.getY(),
                                panel.getX() + 18.0f, panel.getBottom(), panel.getX() - 14.0f, panel.getBottom());
        g.setColour (Colours::white.withAlpha (0.025f));
        g.fillPath (sheen);
        g.setColour (Colours::white.withAlpha (0.09f));
        // A faint light line on row 53, the panel's last row (bottom 54 − 1), from 2 pixels in on
        // the left to 1 pixel in on the right.
        g.drawHorizontalLine (readoutPanel.getBottom() - 1, panel.getX() + 2.0f, panel.getRight() - 1.0f);
    }

    // glyphBox places the lettering and cell clips everything, glow included, so the label never
    // paints outside its cell, the only pixels unit_db.png changes.
    void drawUnitLabel (Graphics& g, Rectangle<int> cell, const String& text, Rectangle<float> glyphBox, bool lit)
    {
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (cell);

        LetteringStyle style;
        style.strokeWidth = 2.0f;
        style.tracking = 1.2f;
        const auto glyphs = makeLettering (text, style, glyphBox);

        // Lit: an amber glow, then the glyphs in full amber on top of it.
        if (lit)
        {
            drawGlow (g, glyphs, amber.withAlpha (0.8f), 2.2f, cell);
            g.setColour (amber);
            g.fillPath (glyphs);
        }
        else
        {
            // Unlit: a dark copy 0.6 pixels higher, then a grey fill, which leaves a thin shadow
            // along the letters' top edges.
            g.setColour (Colours::black.withAlpha (0.5f));
            g.fillPath (glyphs, AffineTransform::translation (0.0f, -0.6f));
            g.setColour (Colour (0xff4a4e4c));
            g.fillPath (glyphs);
        }
    }

    void drawSlot (Graphics& g, float centreX)
    {
        // The slot runs from row 88 to 470, 24 wide at its middle, and narrows over 30 rows to 6
        // wide at each end.
        const float top = 88.0f, bottom = 470.0f, half = 12.0f, tip = 3.0f, taper = 30.0f;
        Path slot;
        slot.startNewSubPath (centreX - tip, top);
        slot.lineTo (centreX + tip, top);
        slot.lineTo (centreX + half, top + taper);
        slot.lineTo (centreX + half, bottom - taper);
        slot.lineTo (centreX + tip, bottom);
        slot.lineTo (centreX - tip, bottom);
        slot.lineTo (centreX - half, bottom - taper);
        slot.lineTo (centreX - half, top + taper);
        slot.closeSubPath();
        // Rounding the eight corners by 4 softens the joins between the tapered ends and the
        // straight sides.
        slot = slot.createPathWithRoundedCorners (4.0f);

        // Chamfered lip around the opening.
        g.setColour (Colours::black.withAlpha (0.45f));
        // The 4-wide stroke is centred on the outline; the fill drawn later covers its inner half
        // and leaves a 2-pixel dark rim outside.
        g.strokePath (slot, PathStrokeType (4.0f));
        {
            // The lip darkens towards the upper left and lightens towards the lower right, and is
            // drawn 0.3 right and 0.6 down.
            ColourGradient lip (Colours::black.withAlpha (0.7f), centreX - half, top, Colours::white.withAlpha (0.3f),
                                centreX + half, bottom, false);
            g.setGradientFill (lip);
            g.strokePath (slot, PathStrokeType (2.0f), AffineTransform::translation (0.3f, 0.6f));
        }

        // The near-black fill comes after both strokes so it covers their inner halves.
        g.setColour (Colour (0xff070708));
        g.fillPath (slot);

        // The lit inner wall on the right and a faint rail deep inside.
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (slot);
        // A 5-pixel gradient along the right inner edge, rising from transparent to a dark grey at
        // the edge.
        ColourGradient wall (Colours::transparentBlack, centreX + half - 5.0f, 0.0f, Colour (0xff3a3c40), centreX + half, 0.0f, false);
        g.setGradientFill (wall);
        g.fillRect (centreX + half - 5.0f, top, 5.0f, bottom - top);
        // The top 40 rows of the opening fade from near-black to clear, deepening the upper end.
        ColourGradient depth (Colours::black.withAlpha (0.9f), 0.0f, top, Colours::transparentBlack, 0.0f, top + 40.0f, false);
        g.setGradientFill (depth);
        g.fillRect (centreX - half, top, half * 2.0f, 40.0f);
        g.setColour (Colour (0xff1a1b1d));
        // A 2-pixel rail centred on the slot, running its full height.
        g.fillRect (centreX - 1.0f, top, 2.0f, bottom - top);
    }

    // A column of punched ventilation slits.
    void drawVents (Graphics& g, Rectangle<float> area, float pitch)
    {
        // A slit is drawn only while its full 3-pixel height fits. Example: area y 132..432 with
        // pitch 9 gives slits at 132, 141, ... up to 429, 34 in all.
        for (auto y = area.getY(); y + 3.0f <= area.getBottom(); y += pitch)
        {
            const Rectangle<float> slit (area.getX(), y, area.getWidth(), 3.0f);
            g.setColour (Colours::white.withAlpha (0.16f));
            // The light copy 1 pixel lower is mostly covered by the dark slit drawn next, leaving
            // a 1-pixel light lower lip.
            g.fillRoundedRectangle (slit.translated (0.0f, 1.0f), 1.5f);
            g.setColour (Colour (0xff08090a));
            g.fillRoundedRectangle (slit, 1.5f);
            g.setColour (Colours::white.withAlpha (0.06f));
            // A faint line on the slit's last row, 2 pixels in from each end.
            g.fillRect (slit.reduced (2.0f, 0.0f).removeFromBottom (1.0f));
        }
    }

    // Ticks are drawn before the line so the line's shadow and gradient sit over their inner ends.
    void drawScale (Graphics& g)
    {
        // Ticks on both sides of the scale line, every 23 pixels, longer every second one.
        for (int i = 0; i <= 10; ++i)
        {
            const auto y = scaleLine.getY() + (float) i * 23.0f;
            // Even ticks (i = 0, 2, ... 10) are 7 long, odd ones 4.
            const auto length = (i % 2 == 0) ? 7.0f : 4.0f;
            g.setColour (Colours::black.withAlpha (0.6f));
            // Each tick gets a dark copy 1 pixel lower, then the light tick on top, on both sides
            // with a 2-pixel gap to the line.
            g.fillRect (scaleLine.getX() - 2.0f - length, y + 1.0f, length, 1.0f);
            g.fillRect (scaleLine.getRight() + 2.0f, y + 1.0f, length, 1.0f);
            g.setColour (Colour (0xffa4a7aa));
            g.fillRect (scaleLine.getX() - 2.0f - length, y, length, 1.0f);
            g.fillRect (scaleLine.getRight() + 2.0f, y, length, 1.0f);
        }

        g.setColour (Colours::black.withAlpha (0.55f));
        // A dark copy 1 right and 1 down, then the line itself with a light-to-dark gradient from
        // left to right.
        g.fillRect (scaleLine.translated (1.0f, 1.0f));
        ColourGradient line (Colour (0xffd8dadc), scaleLine.getX(), 0.0f, Colour (0xff8e9194), scaleLine.getRight(), 0.0f, false);
        g.setGradientFill (line);
        g.fillRect (scaleLine);
    }

    // A dark copy 0.7 right and 0.8 down, then the lettering in the given colour on top.
    void drawStencil (Graphics& g, const String& text, Rectangle<float> box, Colour colour, float strokeWidth = 1.7f)
    {
        LetteringStyle style;
        style.strokeWidth = strokeWidth;
        style.tracking = 2.2f;
        const auto glyphs = makeLettering (text, style, box);
        g.setColour (Colours::black.withAlpha (0.6f));
        g.fillPath (glyphs, AffineTransform::translation (0.7f, 0.8f));
        g.setColour (colour);
        g.fillPath (glyphs);
    }

    void drawGrille (Graphics& g, Rectangle<int> area, bool glowing, uint32 seed)
    {
        // Everything the grille draws is clipped to its area, so the holes that reach past the
        // edges are cut off.
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (area);

        g.drawImageAt (brushedLayer (area, Colour (0xff34363a), 0.08f, seed, false), area.getX(), area.getY());

        const float radius = 4.7f, holeRadius = 3.55f;
        // Hexagons with a corner at top and bottom (the first corner at 30°) tile with centres √3
        // × r apart in a row and 1.5 × r between rows, alternate rows shifted by half a step:
        // about 8.14 and 7.05 pixels for r 4.7. Holes of radius 3.55 leave a web between them.
        const auto dx = std::sqrt (3.0f) * radius, dy = 1.5f * radius;
        const auto centre = area.toFloat().getCentre();
        // Reach is 0.62 of the area's height, 41.5 for a 67-high grille; heat below measures
        // distance in these units.
        const auto reach = area.toFloat().getHeight() * 0.62f;

        auto hexagon = [] (Point<float> c, float r)
        {
            Path p;

            for (int i = 0; i < 6; ++i)
            {
                const auto a = MathConstants<float>::pi / 3.0f * (float) i + MathConstants<float>::pi / 6.0f;
                const auto pt = c + Point<float> (std::cos (a), std::sin (a)) * r;

                if (i == 0)
                    p.startNewSubPath (pt);
                else
                    p.lineTo (pt);
            }

            p.closeSubPath();
            return p;
        };

        Path allHoles;
        int row = 0;

        // Rows start 1 pixel above the area and continue past its bottom, and columns start one
        // step left of it, so partial holes fill the edges before the clip trims them.
        for (auto y = (float) area.getY() - 1.0f; y < (float) area.getBottom() + radius; y += dy, ++row)
        {
            const auto offset = (row % 2 == 0) ? 0.0f : dx * 0.5f;

            for (auto x = (float) area.getX() - dx + offset; x < (float) area.getRight() + dx; x += dx)
            {
                const Point<float> c (x, y);
                const auto hole = hexagon (c, holeRadius);
                allHoles.addPath (hole);

                // Highlight of the web on the lower edge of each hole, shadow on the upper edge.
                g.setColour (Colours::white.withAlpha (0.16f));
                // A light hexagon 0.8 lower drawn first; the hole drawn over it covers all but a
                // sliver along its lower edge.
                g.fillPath (hexagon (c.translated (0.0f, 0.8f), holeRadius));

                if (glowing)
                {
                    // Heat is 1 − 0.75 d² times a noise factor of 0.85..1.0; it would reach 0 only
                    // at d ≈ 1.155. Example: a corner of the 36 x 67 grille is about 38 pixels
                    // from the centre, d ≈ 0.92, so heat is still about 0.37 there.
                    const auto d = c.getDistanceFrom (centre) / reach;
                    const auto heat = jlimit (0.0f, 1.0f, 1.0f - d * d * 0.75f)
                                    * (0.85f + 0.15f * hashNoise ((int) (x * 3.0f), (int) (y * 3.0f), seed));
                    const auto hot = Colour (0xffff7a12).interpolatedWith (Colour (0xffffc15a), heat * 0.8f);
                    const auto deep = Colour (0xff7a1804).interpolatedWith (Colour (0xffd64a0a), heat);
                    // A radial gradient from a hot colour just below the hole's centre to a deep
                    // colour at the hole's top corner.
                    ColourGradient light (hot, c.x, c.y + 0.6f, deep, c.x, c.y - holeRadius, true);
                    g.setGradientFill (light);
                    g.fillPath (hole);
                    g.setColour (Colours::black.withAlpha (0.45f));
                    // A smaller dark hexagon near the top of each lit hole shades its upper edge.
                    g.fillPath (hexagon (c.translated (0.0f, -holeRadius * 0.75f), holeRadius * 0.55f));
                }
                else
                {
                    g.setColour (Colour (0xff060607));
                    g.fillPath (hole);
                    g.setColour (Colour (0xff1c1d1f));
                    // An unlit hole is near-black with a slightly lighter small hexagon 1.4 pixels
                    // below its centre.
                    g.fillPath (hexagon (c.translated (0.0f, 1.4f), holeRadius * 0.55f));
                }
            }
        }

        // One glow for all the holes together, drawn after them; it is clipped to the area as
        // well.
        if (glowing)
            drawGlow (g, allHoles, Colour (0xffff6a10).withAlpha (0.35f), 2.5f, area);

        // The grille sits in a recess: shade along its inner edges.
        drawBevel (g, area.toFloat(), 0.0f, 3.0f, false, 0.9f);
    }

    void drawLamp (Graphics& g, Point<float> centre)
    {
        // A dark disc offset 0.6 right and 0.8 down, 21 wide, under the 19-wide bezel ring.
        g.setColour (Colours::black.withAlpha (0.6f));
        g.fillEllipse (Rectangle<float> (21.0f, 21.0f).withCentre (centre.translated (0.6f, 0.8f)));

        // Chrome bezel ring.
        ColourGradient ring (Colour (0xffe2e5e8), centre.x - 6.0f, centre.y - 8.0f, Colour (0xff2f3236), centre.x + 6.0f, centre.y + 9.0f, false);
        g.setGradientFill (ring);
        g.fillEllipse (Rectangle<float> (19.0f, 19.0f).withCentre (centre));
        g.setColour (Colour (0xff101112));
        // A dark ring between the bezel and the 14-wide glass dome.
        g.fillEllipse (Rectangle<float> (15.4f, 15.4f).withCentre (centre));

        // Unlit amber glass dome.
        ColourGradient glass (Colour (0xff6b3d0c), centre.x - 2.0f, centre.y - 3.0f, Colour (0xff1d0d02), centre.x + 6.0f, centre.y + 6.0f, true);
        g.setGradientFill (glass);
        g.fillEllipse (Rectangle<float> (14.0f, 14.0f).withCentre (centre));
        // A small highlight up and left of the centre, then a faint ring just below and right of
        // it.
        g.setColour (Colours::white.withAlpha (0.5f));
        g.fillEllipse (Rectangle<float> (4.5f, 3.0f).withCentre (centre.translated (-2.6f, -3.4f)));
        g.setColour (Colours::white.withAlpha (0.12f));
        g.drawEllipse (Rectangle<float> (11.0f, 11.0f).withCentre (centre.translated (0.4f, 0.6f)), 0.8f);
    }

    void drawJackSocket (Graphics& g, Point<float> centre, uint32 seed)
    {
        // Washer.
        g.setColour (Colours::black.withAlpha (0.55f));
        g.fillEllipse (Rectangle<float> (31.0f, 31.0f).withCentre (centre.translated (1.0f, 1.5f)));
        ColourGradient washer (Colour (0xff8d9298), centre.x - 10.0f, centre.y - 12.0f, Colour (0xff27292c), centre.x + 10.0f, centre.y + 13.0f, false);
        g.setGradientFill (washer);
        g.fillEllipse (Rectangle<float> (29.0f, 29.0f).withCentre (centre));

        // Hexagonal nut.
        Path nut;

        for (int i = 0; i < 6; ++i)
        {
            // The six corners are turned by 0.2 radians so the nut's flats are not aligned with
            // the pixel grid.
            const auto a = MathConstants<float>::pi / 3.0f * (float) i + 0.2f;
            const auto pt = centre + Point<float> (std::cos (a), std::sin (a)) * 12.5f;

            if (i == 0)
                nut.startNewSubPath (pt);
            else
                nut.lineTo (pt);
        }

        nut.closeSubPath();
        nut = nut.createPathWithRoundedCorners (1.5f);
        ColourGradient nutShade (Colour (0xffd9dde1), centre.x - 9.0f, centre.y - 10.0f, Colour (0xff3a3d41), centre.x + 9.0f, centre.y + 11.0f, false);
        // A mid stop at 0.5 adds a middle grey between the light upper left and the dark lower
        // right.
        nutShade.addColour (0.5, Colour (0xff7b8187));
        g.setGradientFill (nutShade);
        g.fillPath (nut);
        g.setColour (Colours::black.withAlpha (0.6f));
        g.strokePath (nut, PathStrokeType (0.8f));

        // Facet lines from the corners towards the bore.
        for (int i = 0; i < 6; ++i)
        {
            const auto a = MathConstants<float>::pi / 3.0f * (float) i + 0.2f;
            const auto dir = Point<float> (std::cos (a), std::sin (a));
            // With y pointing down, corners 0..2 (angles 0.2 to about 2.3 radians) are on the
            // lower side and get dark facet lines; corners 3..5 on the upper side get light ones.
            g.setColour ((i < 3 ? Colours::black : Colours::white).withAlpha (0.18f));
            g.drawLine (Line<float> (centre + dir * 8.5f, centre + dir * 12.0f), 0.7f);
        }

        // Threaded bore.
        g.setColour (Colour (0xff0b0b0c));
        // A dark bore 15 wide, two thin thread rings inside it, and a faint highlight ring
        // slightly down and right.
        g.fillEllipse (Rectangle<float> (15.0f, 15.0f).withCentre (centre));
        g.setColour (Colour (0xff5d6166));
        g.drawEllipse (Rectangle<float> (13.0f, 13.0f).withCentre (centre), 0.6f);
        g.drawEllipse (Rectangle<float> (10.0f, 10.0f).withCentre (centre), 0.5f);
        g.setColour (Colours::white.withAlpha (0.35f));
        g.drawEllipse (Rectangle<float> (15.5f, 15.5f).withCentre (centre.translated (0.3f, 0.4f)), 0.5f);

        // Scratches over a 24-pixel square around the socket, 3 of them, seeded per socket.
        drawScratches (g, Rectangle<float> (24.0f, 24.0f).withCentre (centre), 3, seed, 0.12f);
    }

    // The text box is textWidth wide, centred on the plate, inset 4 pixels top and bottom: on a
    // 15-high plate the lettering is 7 high.
    void drawLabelPlate (Graphics& g, Rectangle<float> plate, const String& text, float textWidth)
    {
        g.setColour (Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (plate.translated (0.8f, 1.2f), 2.0f);
        ColourGradient face (Colour (0xff2b2c2f), 0.0f, plate.getY(), Colour (0xff161719), 0.0f, plate.getBottom(), false);
        g.setGradientFill (face);
        g.fillRoundedRectangle (plate, 2.0f);
        drawBevel (g, plate, 2.0f, 1.0f, true, 0.7f);

        // Rivets 3.5 pixels in from each end, each with a small highlight up and to the left.
        for (auto x : { plate.getX() + 3.5f, plate.getRight() - 3.5f })
        {
            g.setColour (Colour (0xff8a8e93));
            g.fillEllipse (Rectangle<float> (2.6f, 2.6f).withCentre ({ x, plate.getCentreY() }));
            g.setColour (Colours::white.withAlpha (0.6f));
            g.fillEllipse (Rectangle<float> (1.0f, 1.0f).withCentre ({ x - 0.4f, plate.getCentreY() - 0.4f }));
        }

        const Rectangle<float> box (plate.getCentreX() - textWidth * 0.5f, plate.getY() + 4.0f, textWidth, plate.getHeight() - 8.0f);
        drawStencil (g, text, box, Colour (0xffd6d4cc), 1.6f);
    }

    // Paints the whole 350 x 600 face. turboGlow lights the grilles and decibelLit swaps which
    // unit label is lit; everything else is the same for every call, so each variant differs only
    // in those pixels.
    Image drawBackground (bool turboGlow, bool decibelLit)
    {
        Image image (Image::ARGB, 350, 600, true);
        Graphics g (image);

        // Three steel plates: top band, fader plate, bottom band.
        const Rectangle<int> topBand (0, 0, 350, 64), middleBand (0, 64, 350, 422), bottomBand (0, 486, 350, 114);
        // Top, middle and bottom bands with seeds 11, 12, 13; only the middle band has its streaks
        // vertical.
        g.drawImageAt (brushedLayer (topBand, steel, 0.11f, 11, false), 0, topBand.getY());
        g.drawImageAt (brushedLayer (middleBand, steel.darker (0.08f), 0.10f, 12, true), 0, middleBand.getY());
        g.drawImageAt (brushedLayer (bottomBand, steel, 0.11f, 13, false), 0, bottomBand.getY());

        const Rectangle<int> fullFace (0, 0, 350, 600);
        // Wear over the whole face; the inner plate is painted over it next and worn again with
        // its own seed.
        applyWear (image, fullFace, 0.22f, 21);

        // Fader plate: a raised frame around a slightly sunk inner field.
        const Rectangle<float> innerPlate (8.0f, 72.0f, 334.0f, 406.0f);
        // The inner plate's layer is drawn at (8, 72), its own origin, as brushedLayer requires.
        g.drawImageAt (brushedLayer (innerPlate.toNearestInt(), Colour (0xff36383c), 0.12f, 14, true), 8, 72);
        applyWear (image, innerPlate.toNearestInt(), 0.3f, 22);
        // Bevels for the middle band, the inner plate, and the top and bottom bands, each after
        // its plate so it lies on top.
        drawBevel (g, Rectangle<float> (0.0f, 64.0f, 350.0f, 422.0f), 0.0f, 3.0f, true, 0.7f);
        drawBevel (g, innerPlate, 3.0f, 2.5f, false, 0.8f);
        drawBevel (g, Rectangle<float> (0.0f, 0.0f, 350.0f, 64.0f), 0.0f, 2.0f, true, 0.6f);
        drawBevel (g, Rectangle<float> (0.0f, 486.0f, 350.0f, 114.0f), 0.0f, 2.0f, true, 0.6f);

        // 70 scratches across the face, seeded 31.
        drawScratches (g, Rectangle<float> (0.0f, 0.0f, 350.0f, 600.0f), 70, 31, 0.1f);

        // Vignette: grime collects towards the edges.
        ColourGradient vignette (Colours::transparentBlack, 175.0f, 300.0f, Colours::black.withAlpha (0.35f), -40.0f, -60.0f, true);
        g.setGradientFill (vignette);
        g.fillRect (fullFace);

        //==============================================================================
        // Top band.
        drawBevel (g, enableWell.toFloat().expanded (2.0f), 2.0f, 2.0f, false, 1.0f);
        // A black well with a near-black inner square 2 pixels in, where the enable button sits.
        g.setColour (Colours::black);
        g.fillRect (enableWell);
        g.setColour (Colour (0xff0e0e0f));
        g.fillRect (enableWell.reduced (2));

        drawBevel (g, hazardStrip.toFloat().expanded (1.5f), 1.0f, 1.5f, false, 0.9f);
        drawHazardStripes (g, hazardStrip.toFloat(), Colour (0xffc9c7bd), Colour (0xff1d1d1f), 3.0f, 41, 0.5f);

        drawReadoutPanel (g);

        // Four screws at the top band's corners, 5.5 pixels in.
        for (auto p : { Point<float> (5.5f, 5.5f), Point<float> (344.5f, 5.5f), Point<float> (5.5f, 58.5f),
                        Point<float> (344.5f, 58.5f) })
            drawScrew (g, p, 3.0f, 51);

        //==============================================================================
        // Fader plate.
        for (auto x : slotCentres)
            drawSlot (g, x);

        drawVents (g, Rectangle<float> (44.0f, 132.0f, 40.0f, 300.0f), 9.0f);
        drawVents (g, Rectangle<float> (266.0f, 132.0f, 40.0f, 300.0f), 9.0f);

        drawScale (g);
        drawStencil (g, "MAX", maxLabel, Colour (0xffd2d0c8));
        drawStencil (g, "OFF", offLabel, Colour (0xffd2d0c8), 1.9f);

        // A dark shadow 2 pixels larger, offset 1 right and 1 down, then a dark frame 1 pixel
        // larger, then the stripes.
        g.setColour (Colours::black.withAlpha (0.6f));
        g.fillRect (hazardBlock.expanded (2.0f).translated (1.0f, 1.0f));
        g.setColour (Colour (0xff17181a));
        g.fillRect (hazardBlock.expanded (1.0f));
        drawHazardStripes (g, hazardBlock, Colour (0xffe3ae1c), Colour (0xff19191a), 7.0f, 42, 0.8f);
        drawBevel (g, hazardBlock, 0.0f, 1.5f, true, 0.6f);

        // Six screws: two at the fader plate's top, two at its bottom and two halfway down its
        // sides.
        for (auto p : { Point<float> (18.0f, 82.0f), Point<float> (332.0f, 82.0f), Point<float> (18.0f, 468.0f),
                        Point<float> (332.0f, 468.0f), Point<float> (18.0f, 275.0f), Point<float> (332.0f, 275.0f) })
            drawScrew (g, p, 4.2f, 52);

        //==============================================================================
        // Bottom band.
        const Rectangle<float> turboFrame (69.0f, 498.0f, 214.0f, 71.0f);
        g.setColour (Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (turboFrame.translated (1.5f, 2.0f), 5.0f);
        {
            Path frame;
            frame.addRoundedRectangle (turboFrame, 5.0f);
            // The brushed layer is drawn at the frame's rounded position so its streaks line up
            // with the frame, and clipped to its rounded outline.
            fillWithImage (g, frame, brushedLayer (turboFrame.toNearestInt(), Colour (0xff686c72), 0.14f, 15, false),
                           turboFrame.toNearestInt().getPosition());
        }
        drawBevel (g, turboFrame, 5.0f, 2.0f, true, 1.0f);
        g.setColour (Colour (0xff0c0c0d));
        g.fillRect (turboWindow);
        drawBevel (g, turboWindow.toFloat(), 0.0f, 3.0f, false, 1.0f);

        // MONITOR gets a 52-wide text box and SAFE a 30-wide one on plates of equal size.
        drawLabelPlate (g, Rectangle<float> (86.0f, 571.0f, 74.0f, 15.0f), "MONITOR", 52.0f);
        drawLabelPlate (g, Rectangle<float> (190.0f, 571.0f, 74.0f, 15.0f), "SAFE", 30.0f);
        drawLamp (g, monitorLamp);
        drawLamp (g, safeLamp);
        drawScrew (g, Point<float> (175.0f, 593.0f), 3.0f, 53);

        // The index adds to the seed so the two grilles get different noise.
        for (size_t i = 0; i < grilles.size(); ++i)
            drawGrille (g, grilles[i], turboGlow, 61 + (uint32) i);

        drawJackSocket (g, monitorJack, 71);
        drawJackSocket (g, safeJack, 72);

        //==============================================================================
        // Unit labels last: they are the only pixels that unit_db.png changes.
        drawUnitLabel (g, percentLabel, "%", Rectangle<float> (158.0f, 19.5f, 12.5f, 11.5f), ! decibelLit);
        drawUnitLabel (g, decibelLabel, "dB", Rectangle<float> (156.5f, 35.5f, 16.0f, 11.5f), decibelLit);

        return image;
    }

    //==============================================================================
    // Readout glyphs: rasterised on the pixel grid so that lit pixels are exactly the amber colour.

    using Polygon = std::vector<Point<float>>;

    // Even-odd test: a ray to the right from p toggles the result at each edge it crosses. j
    // starts at the last vertex so the closing edge is tested too.
    bool insidePolygon (const Polygon& poly, Point<float> p)
    {
        bool inside = false;

        for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++)
        {
            const auto& a = poly[i];
            const auto& b = poly[j];

            // The division is reached only when a and b lie on opposite sides of p.y, so b.y − a.y
            // is never 0.
            if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
                inside = ! inside;
        }

        return inside;
    }

    // Coverage (0..1) of each pixel of a w x h cell by the polygons, 8 x 8 samples per pixel.
    std::vector<float> coverage (int w, int h, const std::vector<Polygon>& polygons)
    {
        // One value per pixel in row-major order, index y × w + x.
        std::vector<float> cov ((size_t) (w * h), 0.0f);
        constexpr int n = 8;

        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                int hits = 0;

                for (int sy = 0; sy < n; ++sy)
                {
                    for (int sx = 0; sx < n; ++sx)
                    {
                        // Sample points sit at the centres of an 8 x 8 grid inside the pixel, from
                        // 1/16 to 15/16.
                        const Point<float> p ((float) x + ((float) sx + 0.5f) / n, (float) y + ((float) sy + 0.5f) / n);

                        for (const auto& poly : polygons)
                        {
                            // A sample counts once even if several polygons cover it, so overlaps
                            // never push coverage past 1.
                            if (insidePolygon (poly, p))
                            {
                                ++hits;
                                break;
                            }
                        }
                    }
                }

                // Coverage 1 means all 64 samples were inside; paintGlowingGlyph paints exactly
                // these pixels in pure amber.
                cov[(size_t) (y * w + x)] = (float) hits / (float) (n * n);
            }
        }

        return cov;
    }

    // Writes lit pixels (full coverage) in amber, partial ones and a soft glow fading to transparent.
    void paintGlowingGlyph (Image::BitmapData& data, int originY, int w, int h, const std::vector<float>& cov,
                            float glowRadius, float glowStrength, int glowRowLimit)
    {
        // Writes every pixel with coverage or glow; the rest keep whatever the image held before.
        for (int y = 0; y < h; ++y)
        {
            for (int x = 0; x < w; ++x)
            {
                const auto c = cov[(size_t) (y * w + x)];

                // Fully covered pixels get the exact amber and skip the glow.
                if (c >= 1.0f)
                {
                    data.setPixelColour (x, originY + y, amber);
                    continue;
                }

                float glow = 0.0f;

                // Rows past glowRowLimit get no glow. For each remaining pixel the whole cell is
                // scanned, so the cost grows with the square of the cell's pixel count.
                if (y <= glowRowLimit)
                {
                    for (int qy = 0; qy < h; ++qy)
                    {
                        for (int qx = 0; qx < w; ++qx)
                        {
                            const auto q = cov[(size_t) (qy * w + qx)];

                            if (q <= 0.0f)
                                continue;

                            const auto d = std::hypot ((float) (qx - x), (float) (qy - y));

                            // The strongest contribution wins instead of a sum. Example: radius
                            // 3.55, strength 0.45, a full pixel 1 away: 0.45 × (1 − 1/3.55)^1.6 ≈
                            // 0.45 × 0.59 ≈ 0.27.
                            if (d < glowRadius)
                                glow = std::max (glow, q * glowStrength * std::pow (1.0f - d / glowRadius, 1.6f));
                        }
                    }
                }

                // Glow fills only what the pixel's own coverage leaves. Example: c = 0.5 and glow
                // 0.27 give 0.5 + 0.5 × 0.27 ≈ 0.63.
                const auto alpha = c + (1.0f - c) * glow;

                // Pixels with neither coverage nor glow are left untouched, transparent in a
                // cleared image.
                if (alpha <= 0.0f)
                    continue;

                // The glow is a touch warmer than the segments themselves.
                const auto tint = Colour (255, 128, 34).interpolatedWith (amber, c);
                data.setPixelColour (x, originY + y, tint.withAlpha (alpha));
            }
        }
    }

    // cell 0..9 gives the segments of that digit and 10 gives the minus sign; drawDigits passes
    // exactly 0..10.
    std::vector<Polygon> segmentsFor (int cell)
    {
        // Seven hexagonal segments in an 18 x 31 cell: verticals 4 wide centred on x 4 and 14 (columns 2..5 and
        // 12..15), horizontals 3 thick centred on y 5.5, 15.5 and 26.5 (rows 4..6, 14..16 and 25..27).
        const float xl = 4.0f, xr = 14.0f, ya = 5.5f, yg = 15.5f, yd = 26.5f, hw = 2.0f, ht = 1.5f, gap = 0.9f;
        using P = Point<float>;

        // A horizontal segment with pointed ends from xl + gap to xr − gap (4.9 to 13.1), 1.5
        // thick on either side of y.
        auto horizontal = [=] (float y)
        {
            return Polygon { P (xl + gap, y), P (xl + gap + ht, y - ht), P (xr - gap - ht, y - ht),
                             P (xr - gap, y), P (xr - gap - ht, y + ht), P (xl + gap + ht, y + ht) };
        };

        // A vertical segment from from + gap to to − gap, pointed at both ends, 2 wide on either
        // side of x.
        auto vertical = [=] (float x, float from, float to)
        {
            return Polygon { P (x, from + gap), P (x + hw, from + gap + hw), P (x + hw, to - gap - hw),
                             P (x, to - gap), P (x - hw, to - gap - hw), P (x - hw, from + gap + hw) };
        };

        const auto a = horizontal (ya), g = horizontal (yg), d = horizontal (yd);
        const auto f = vertical (xl, ya, yg), b = vertical (xr, ya, yg), e = vertical (xl, yg, yd), c = vertical (xr, yg, yd);

        // The minus sign is one wider bar rather than segment g, and returns before the digit
        // table is read.
        if (cell == 10) // minus: columns 4..13, rows 13..15
            return { Polygon { P (3, 14.5f), P (4.5f, 13), P (13.5f, 13), P (15, 14.5f), P (13.5f, 16), P (4.5f, 16) } };

        // Segment sets a b c d e f g for the digits 0..9.
        static const char* const patterns[] = { "abcdef", "bc", "abdeg", "abcdg", "bcfg", "acdfg", "acdefg", "abc", "abcdefg", "abcdfg" };
        std::vector<Polygon> result;

        // Each letter of the pattern adds that segment; digit 8 takes all seven.
        for (auto s = patterns[cell]; *s != 0; ++s)
        {
            switch (*s)
            {
                case 'a': result.push_back (a); break;
                case 'b': result.push_back (b); break;
                case 'c': result.push_back (c); break;
                case 'd': result.push_back (d); break;
                case 'e': result.push_back (e); break;
                case 'f': result.push_back (f); break;
                case 'g': result.push_back (g); break;
                default: break;
            }
        }

        return result;
    }

    // One cell per glyph, stacked: cell k occupies rows 31 k to 31 k + 30, so digit 7 is in rows
    // 217..247 and the minus in rows 310..340 of the 18 x 341 strip.
    Image drawDigits()
    {
        constexpr int w = 18, h = 31;
        Image image (Image::ARGB, w, h * 11, true);
        Image::BitmapData data (image, Image::BitmapData::writeOnly);

        for (int cell = 0; cell < 11; ++cell)
            paintGlowingGlyph (data, cell * h, w, h, coverage (w, h, segmentsFor (cell)), 3.55f, 0.45f, h - 1);

        return image;
    }

    Image drawDigitPoint()
    {
        constexpr int w = 8, h = 34;
        Image image (Image::ARGB, w, h, true);
        Image::BitmapData data (image, Image::BitmapData::writeOnly);
        // The dot's corners are whole numbers, so its four pixels are fully covered and painted
        // pure amber.
        const Polygon dot { { 3, 27 }, { 5, 27 }, { 5, 29 }, { 3, 29 } }; // columns 3..4, rows 27..28
        // A row limit of 30 leaves rows 31..33 with no glow; the dot ends at row 28 and a radius
        // of 3.9 would otherwise reach them.
        paintGlowingGlyph (data, 0, w, h, coverage (w, h, { dot }), 3.9f, 0.45f, 30);
        return image;
    }

    //==============================================================================
    Image drawLogo()
    {
        // The image is cleared, so everything outside the clip below stays transparent.
        Image image (Image::ARGB, 159, 48, true);
        Graphics g (image);
        g.reduceClipRegion (Rectangle<int> (4, 4, 151, 40)); // opaque parts only in x 4..154, y 4..43

        LetteringStyle style;
        style.strokeWidth = 2.3f;
        style.tracking = 1.1f;
        style.slant = 0.24f;
        const auto letters = makeLettering ("Kelvra", style, Rectangle<float> (7.0f, 6.5f, 145.0f, 27.0f));

        // The underline bar slopes on both ends, from x 9..152 on top to 7..150 at the bottom,
        // rows 37..41.5.
        Path bar;
        bar.startNewSubPath (9.0f, 37.0f);
        bar.lineTo (152.0f, 37.0f);
        bar.lineTo (150.0f, 41.5f);
        bar.lineTo (7.0f, 41.5f);
        bar.closeSubPath();

        // Letters and bar in one path so the outline, the shadow and the emboss treat them as one
        // shape.
        Path mark (letters);
        mark.addPath (bar);

        // Dark outline and a small cast shadow, then the chrome.
        g.setColour (Colours::black.withAlpha (0.45f));
        // A soft dark copy 0.8 right and 1 down, then a 2.4-wide dark outline; mitered joins keep
        // the letters' corners sharp. The chrome fills drawn later cover the inner half of both
        // strokes.
        g.strokePath (mark, PathStrokeType (2.6f, PathStrokeType::mitered), AffineTransform::translation (0.8f, 1.0f));
        g.setColour (Colour (0xff121315));
        g.strokePath (mark, PathStrokeType (2.4f, PathStrokeType::mitered));

        // Each shape gets its own gradient from its own top to bottom, so the bar has a full
        // chrome ramp over its 4.5 rows, then a faint brushed layer across the whole image,
        // clipped to the shape.
        auto chromeFill = [&g] (const Path& shape, float top, float bottom)
        {
            Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (shape);
            g.setGradientFill (chromeGradient (top, bottom, 0.0f));
            g.fillRect (shape.getBounds());
            g.setOpacity (0.18f);
            g.drawImageAt (makeBrushedMetal (159, 48, Colour (0xff808080), 0.5f, 0.2f, 81, false), 0, 0);
        };

        chromeFill (letters, 6.5f, 33.5f);
        chromeFill (bar, 37.0f, 41.5f);

        // Bright bevel on the upper edges of the letters and the bar.
        drawEmboss (g, mark, Rectangle<int> (0, 0, 159, 48), 1.6f, 1.2f);

        return image;
    }

    //==============================================================================
    // The fader handle: a knurled black cylinder lying across the plate.

    Image drawFaderKnob()
    {
        // The handle spans x 12..340 and y 14..93 in a 350 x 155 image; the space below it holds
        // the shadow.
        constexpr int w = 350, h = 155;
        const float left = 12.0f, right = 340.0f, top = 14.0f, bottom = 93.0f, capLength = 30.0f, endHalf = 25.0f;
        // cy = 53.5 and half = 39.5, so a row's offset from cy divided by half runs −1 at the top
        // to 1 at the bottom.
        const auto cy = (top + bottom) * 0.5f, half = (bottom - top) * 0.5f;

        Image image (Image::ARGB, w, h, true);
        Graphics g (image);

        // Soft shadow on the plate below the handle, gone by row 150.
        {
            // A dark rounded rectangle at rows 78..108, blurred and drawn before the body so the
            // body covers its upper part.
            Image shadow (Image::ARGB, w, h, true);
            {
                Graphics sg (shadow);
                sg.setColour (Colours::black.withAlpha (0.85f));
                sg.fillRoundedRectangle (Rectangle<float> (48.0f, 78.0f, 254.0f, 30.0f), 12.0f);
            }
            g.drawImageAt (blurred (shadow, 7.0f), 0, 0);
        }

        // An octagon: flat end faces 50 high at x 12 and 340, sloping over 30 pixels to the full
        // height of the cylinder.
        Path body;
        body.startNewSubPath (left, cy - endHalf);
        body.lineTo (left + capLength, top);
        body.lineTo (right - capLength, top);
        body.lineTo (right, cy - endHalf);
        body.lineTo (right, cy + endHalf);
        body.lineTo (right - capLength, bottom);
        body.lineTo (left + capLength, bottom);
        body.lineTo (left, cy + endHalf);
        body.closeSubPath();
        body = body.createPathWithRoundedCorners (3.0f);

        // Brightness across the cylinder: dark rims, a broad highlight above the middle, a rim light below.
        auto shade = [half, cy] (float y)
        {
            // v is −1 at the top edge, 0 on the axis and 1 at the bottom edge.
            const auto v = jlimit (-1.0f, 1.0f, (y - cy) / half);
            const auto highlight = std::exp (-std::pow ((v + 0.42f) / 0.2f, 2.0f));
            const auto glint = std::exp (-std::pow ((v + 0.5f) / 0.05f, 2.0f));
            const auto rim = std::exp (-std::pow ((v - 0.86f) / 0.08f, 2.0f));
            const auto fill = 1.0f - v * v * 0.8f;
            // Example: at v = −0.42 (about row 37) the highlight is 1, the glint about 0.08, the
            // fill 0.86 and the rim near 0, so brightness is about 0.05 + 0.07 + 0.34 + 0.03 ≈
            // 0.49.
            return 0.05f + 0.08f * fill + 0.34f * highlight + 0.35f * glint + 0.12f * rim;
        };

        // Circumferential position on the cylinder, so that the knurl pattern crowds towards the rims.
        auto around = [half, cy] (float y)
        {
            // Arcsine turns height into distance round the cylinder: 0 on the axis and ±half × π /
            // 2 (about ±62) at the edges, so equal steps round it crowd together towards the rims.
            return std::asin (jlimit (-1.0f, 1.0f, (y - cy) / half)) * half;
        };

        // Grip from x 50 to 302, 8 pixels inside the caps; red rings 4 pixels outside the grip at
        // 46 and 306.
        const float gripLeft = left + capLength + 8.0f, gripRight = right - capLength - 8.0f;
        const std::array<float, 2> grooves { 123.5f, 227.5f };
        const std::array<float, 2> redRings { gripLeft - 4.0f, gripRight + 4.0f };

        Image surface (Image::ARGB, w, h, true);
        {
            Image::BitmapData data (surface, Image::BitmapData::writeOnly);

            // Only rows 14..92 and columns 12..339 are written; the clip to the body below trims
            // the corners.
            for (int y = (int) top; y < (int) bottom; ++y)
            {
                const auto fy = (float) y + 0.5f;
                const auto base = shade (fy);
                const auto s = around (fy);

                for (int x = (int) left; x < (int) right; ++x)
                {
                    const auto fx = (float) x + 0.5f;
                    float v = base;
                    Colour tint (0xffffffff);

                    if (fx > gripLeft && fx < gripRight)
                    {
                        // Diamond knurl: two crossing families of ridges 3.4 px apart.
                        auto ridge = [] (float p)
                        {
                            // A triangle wave: 1 at the half-period and 0 at whole periods.
                            const auto f = p - std::floor (p);
                            return 1.0f - std::abs (f - 0.5f) * 2.0f;
                        };
                        // Adding and subtracting the distance round the cylinder gives two sets of
                        // diagonal ridges 3.4 apart that cross; their minimum is the diamond, and
                        // their difference picks the facets that face up-left.
                        const auto r1 = ridge ((fx + s) / 3.4f), r2 = ridge ((fx - s) / 3.4f);
                        const auto diamond = std::min (r1, r2);
                        const auto facet = (r1 - r2) * 0.5f; // facets facing up-left catch the light
                        // Example: at a diamond's peak (diamond 1, facet 0) brightness is base ×
                        // 1.2 + 0.02; in a valley it drops to base × 0.45 + 0.02.
                        v = base * (0.45f + 0.75f * diamond) + 0.05f * facet + 0.02f;
                    }
                    else
                    {
                        // Smooth glossy end caps, slightly lighter where the cone turns towards the light.
                        const auto fromEnd = fx < gripLeft ? (fx - left) / capLength : (right - fx) / capLength;
                        // fromEnd is 0 at the outer end and 1 where the cap meets the grip, so the
                        // factor falls from 1.1 to 0.9. Between x 42 and the grip at 50 it exceeds
                        // 1 and is held at 0.9.
                        v = base * (0.9f + 0.2f * (1.0f - jlimit (0.0f, 1.0f, fromEnd)));
                    }

                    for (auto gx : grooves)
                    {
                        const auto d = fx - gx;

                        // Groove and red rings override the grip and cap value. Within 4 of a
                        // groove: 2.8..4 on the left gives a dark edge (0.2), on the right a
                        // bright lip (1.35); inside ±2.8 the floor rises from 0.3 to 0.4 left to
                        // right.
                        if (std::abs (d) < 4.0f)
                            v = base * (std::abs (d) > 2.8f ? (d < 0 ? 0.2f : 1.35f) : 0.3f + 0.1f * (d + 2.8f) / 5.6f);
                    }

                    for (auto rx : redRings)
                    {
                        // Columns whose centres lie within 1.6 of a ring line, three of them per
                        // ring, turn red and lighter.
                        if (std::abs (fx - rx) < 1.6f)
                        {
                            tint = Colour (0xffd81e14);
                            v = 0.25f + base * 1.6f;
                        }
                    }

                    const auto grain = (hashNoise (x, y, 91) - 0.5f) * 0.02f;
                    const auto k = jlimit (0.0f, 1.0f, v + grain);
                    // Red gets an extra 0.15 × (1 − tint red) × k, which is 0 for the white tint;
                    // for the red tint (216/255 ≈ 0.85) it adds about 0.02 × k.
                    data.setPixelColour (x, y, Colour::fromFloatRGBA (tint.getFloatRed() * k + (1.0f - tint.getFloatRed()) * k * 0.15f,
                                                                      tint.getFloatGreen() * k, tint.getFloatBlue() * k, 1.0f));
                }
            }
        }

        {
            // Clipped to the body so the rectangle of surface pixels loses the corners outside the
            // octagon; the clip also covers the seams.
            Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (body);
            g.drawImageAt (surface, 0, 0);

            // Seams where the caps meet the grip.
            for (auto x : { gripLeft - 8.0f, gripRight + 8.0f })
            {
                g.setColour (Colours::black.withAlpha (0.8f));
                g.fillRect (x - 1.0f, top, 1.5f, bottom - top);
                g.setColour (Colours::white.withAlpha (0.12f));
                g.fillRect (x + 0.5f, top, 1.0f, bottom - top);
            }
        }

        g.setColour (Colours::black.withAlpha (0.9f));
        // A dark outline drawn after the clip is lifted, so its outer half lies on the plate.
        g.strokePath (body, PathStrokeType (1.0f));

        // Keep the shadow within the binding rows and columns: nothing below row 150 or outside the body's columns.
        {
            // The final pass clears rows above 14 and below 150 and columns outside 12..339; the
            // clear replaces pixels instead of blending with them.
            Image::BitmapData data (image, Image::BitmapData::readWrite);

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    if (y > 150 || x < 12 || x > 339 || y < 14)
                        data.setPixelColour (x, y, Colours::transparentBlack);
        }

        return image;
    }

    //==============================================================================
    // Reflections inside the two slots, drawn behind the handle.

    Image drawFaderShadow()
    {
        // Two strips 12 wide at x 116..127 and 220..231, 103 rows high; every other pixel stays
        // transparent.
        constexpr int w = 350, h = 103;
        Image image (Image::ARGB, w, h, true);
        Image::BitmapData data (image, Image::BitmapData::writeOnly);

        for (auto stripLeft : { 116, 220 })
        {
            for (int y = 0; y < h; ++y)
            {
                const auto fy = (float) y;
                // Alpha ramps up over about 18 rows at both ends: row 0 gets 0.55 + 0.4 × 1/18 ≈
                // 0.57, and rows 17..85 get the full 0.95.
                const auto ends = std::min (fy + 1.0f, (float) h - fy) / 18.0f;
                const auto alpha = 0.55f + 0.4f * std::min (1.0f, ends);

                for (int i = 0; i < 12; ++i)
                {
                    const auto u = ((float) i + 0.5f) / 12.0f; // across the strip
                    auto band = [fy] (float centre, float width) { return std::exp (-std::pow ((fy - centre) / width, 2.0f)); };
                    // Across the strip the light peaks at 0.3 (the near wall) and, narrower and
                    // weaker, at 0.82 (the far wall).
                    const auto wall = std::exp (-std::pow ((u - 0.3f) / 0.2f, 2.0f));
                    const auto farWall = std::exp (-std::pow ((u - 0.82f) / 0.1f, 2.0f));
                    // Horizontal bright bands centred on rows 14, 41, 52, 70 and 88, with
                    // different widths and strengths.
                    const auto bands = 0.22f * band (14.0f, 7.0f) + 0.5f * band (41.0f, 2.0f) + 0.2f * band (52.0f, 14.0f)
                                     + 0.38f * band (70.0f, 3.0f) + 0.25f * band (88.0f, 6.0f);
                    const auto v = 0.04f + wall * bands + farWall * bands * 0.35f + 0.02f * wall
                                 + (hashNoise (stripLeft + i, y, 101) - 0.5f) * 0.015f;
                    // Blue and green are raised slightly above red, a cool grey.
                    data.setPixelColour (stripLeft + i, y, Colour::fromFloatRGBA (v, v * 1.01f, v * 1.04f, alpha));
                }
            }
        }

        return image;
    }

    //==============================================================================
    Image drawEnableButton()
    {
        // Frame 0 (off) is rows 0..43 and frame 1 (on) rows 44..87. The image is not cleared, but
        // each frame starts with fillAll over its own clip, so no pixel is left unwritten.
        Image image (Image::ARGB, 44, 88, false);
        Graphics g (image);

        for (int frame = 0; frame < 2; ++frame)
        {
            const bool on = frame == 1;
            Graphics::ScopedSaveState state (g);
            // The origin moves down by the frame's offset, so every frame is drawn in 0..44
            // coordinates; the clip keeps it inside its 44 rows.
            g.setOrigin (0, frame * 44);
            g.reduceClipRegion (0, 0, 44, 44);

            g.fillAll (Colours::black);

            // Bevelled steel rim.
            const Rectangle<float> rim (0.5f, 0.5f, 43.0f, 43.0f);
            Path rimPath;
            rimPath.addRoundedRectangle (rim, 5.0f);
            ColourGradient rimShade (Colour (0xffb4b8bd), 0.0f, 0.0f, Colour (0xff303235), 44.0f, 44.0f, false);
            rimShade.addColour (0.5, Colour (0xff676b70));
            g.setGradientFill (rimShade);
            g.fillPath (rimPath);
            // A faint brushed layer over the rim, drawn at the frame's (0, 0).
            fillWithImage (g, rimPath, makeBrushedMetal (44, 44, Colour (0xff808080), 0.6f, 0.2f, 111, false), {}, 0.25f);
            drawBevel (g, rim, 5.0f, 1.5f, true, 1.0f);

            // Face.
            const auto face = Rectangle<float> (6.0f, 6.0f, 32.0f, 32.0f);
            g.setColour (Colour (0xff0c0c0d));
            // A dark rounded outline 1.2 pixels outside the face forms the gap between face and
            // rim.
            g.fillRoundedRectangle (face.expanded (1.2f), 3.5f);
            Path facePath;
            facePath.addRoundedRectangle (face, 3.0f);

            if (on)
            {
                // On: a radial glow from bright orange near the face centre to dark red, with an
                // orange stop at 0.55.
                ColourGradient glow (Colour (0xffffa03a), 22.0f, 21.0f, Colour (0xffb3200c), 22.0f, 40.0f, true);
                glow.addColour (0.55, Colour (0xfff0561a));
                g.setGradientFill (glow);
            }
            else
            {
                ColourGradient dull (Colour (0xff3d3f43), 16.0f, 12.0f, Colour (0xff1b1c1e), 36.0f, 38.0f, false);
                g.setGradientFill (dull);
            }

            g.fillPath (facePath);
            // The face's bevel is lighter when on (0.6) than off (0.9).
            drawBevel (g, face, 3.0f, 2.0f, false, on ? 0.6f : 0.9f);

            // Lightning bolt.
            Path bolt;
            // A closed seven-point zigzag from the top right to the bottom left of the face.
            bolt.startNewSubPath (25.5f, 9.5f);
            bolt.lineTo (14.0f, 24.5f);
            bolt.lineTo (21.0f, 24.5f);
            bolt.lineTo (17.5f, 35.0f);
            bolt.lineTo (30.0f, 19.0f);
            bolt.lineTo (23.0f, 19.0f);
            bolt.lineTo (27.5f, 9.5f);
            bolt.closeSubPath();

            if (on)
            {
                {
                    // The glow is clipped to the face so it cannot spread onto the rim.
                    Graphics::ScopedSaveState clip (g);
                    g.reduceClipRegion (facePath);
                    drawGlow (g, bolt, Colour (0xffffe08a), 3.0f, Rectangle<int> (6, 6, 32, 32));
                }
                g.setColour (Colour (0xfffff8d8));
                g.fillPath (bolt);
                g.setColour (Colour (0xffffd060));
                g.strokePath (bolt, PathStrokeType (0.8f));
            }
            else
            {
                // Off: a faint light copy 0.6 right and 0.8 down, then a grey bolt with a thin
                // dark outline.
                g.setColour (Colours::white.withAlpha (0.12f));
                g.fillPath (bolt, AffineTransform::translation (0.6f, 0.8f));
                g.setColour (Colour (0xff8a8d92));
                g.fillPath (bolt);
                g.setColour (Colours::black.withAlpha (0.5f));
                g.strokePath (bolt, PathStrokeType (0.7f));
            }

            // Glass sheen over the upper face.
            Graphics::ScopedSaveState clip (g);
            g.reduceClipRegion (facePath);
            ColourGradient sheen (Colours::white.withAlpha (on ? 0.22f : 0.1f), 0.0f, 6.0f, Colours::transparentWhite, 0.0f, 20.0f, false);
            g.setGradientFill (sheen);
            g.fillRect (face.withHeight (14.0f));
        }

        return image;
    }

    //==============================================================================
    Image drawTurboButton()
    {
        // Two 207 x 69 frames, off in rows 0..68 and on in rows 69..137; the image is cleared, so
        // pixels outside the rounded bezel stay transparent.
        constexpr int w = 207, h = 69;
        Image image (Image::ARGB, w, h * 2, true);
        Graphics g (image);

        for (int frame = 0; frame < 2; ++frame)
        {
            const bool on = frame == 1;
            Graphics::ScopedSaveState state (g);
            g.setOrigin (0, frame * h);
            g.reduceClipRegion (0, 0, w, h);

            // Chrome bezel; the corners outside it stay transparent.
            const Rectangle<float> bezel (0.5f, 0.5f, (float) w - 1.0f, (float) h - 1.0f);
            Path bezelPath;
            bezelPath.addRoundedRectangle (bezel, 11.0f);
            g.setGradientFill (chromeGradient (bezel.getY(), bezel.getBottom(), 0.0f));
            g.fillPath (bezelPath);
            fillWithImage (g, bezelPath, makeBrushedMetal (w, h, Colour (0xff808080), 0.6f, 0.25f, 121, false), {}, 0.22f);
            g.setColour (Colours::black.withAlpha (0.85f));
            g.strokePath (bezelPath, PathStrokeType (1.0f));

            // Inner chamfer.
            const auto chamfer = bezel.reduced (5.0f);
            g.setColour (Colour (0xff1a1b1d));
            g.fillRoundedRectangle (chamfer, 7.0f);
            drawBevel (g, chamfer, 7.0f, 2.0f, false, 1.0f);

            // Window.
            const auto window = bezel.reduced (8.0f);
            Path windowPath;
            windowPath.addRoundedRectangle (window, 5.0f);
            ColourGradient glass (on ? Colour (0xff5a1608) : Colour (0xff4a2a0c), 0.0f, window.getY(),
                                  on ? Colour (0xff2a0804) : Colour (0xff1e1005), 0.0f, window.getBottom(), false);
            g.setGradientFill (glass);
            g.fillPath (windowPath);

            LetteringStyle style;
            style.strokeWidth = 2.3f;
            style.tracking = 1.6f;
            style.slant = 0.12f;
            // The same text path serves both frames; only its colours and effects change.
            const auto text = makeLettering ("TURBO", style, Rectangle<float> (37.0f, 19.0f, 133.0f, 31.0f));

            {
                // The glow, lettering, shade and sheen are all clipped to the window.
                Graphics::ScopedSaveState clip (g);
                g.reduceClipRegion (windowPath);

                if (on)
                {
                    // Neon tube along the window's edge, glowing inwards.
                    Path tube;
                    tube.addRoundedRectangle (window.reduced (3.0f), 3.5f);
                    drawGlow (g, tube, Colour (0xffff2a1a), 4.0f, window.toNearestInt(), 3.0f);
                    drawGlow (g, text, Colour (0xffff4a1a), 5.0f, window.toNearestInt());
                    drawGlow (g, text, Colour (0xffff8a3a), 2.0f, window.toNearestInt());
                    g.setColour (Colour (0xffff6a3c));
                    g.strokePath (tube, PathStrokeType (1.6f));
                    g.setColour (Colour (0xffffc2a0));
                    g.strokePath (tube, PathStrokeType (0.6f));

                    g.setColour (Colour (0xffe8401c));
                    g.strokePath (text, PathStrokeType (1.2f));
                    g.setColour (Colour (0xffff7a2e));
                    g.fillPath (text);
                    drawNeonCore (g, text, window.toNearestInt(), Colour (0xffffe2bc));
                }
                else
                {
                    // Off: a dark copy 1 right and 1.2 down, a dull red outline, a dark fill, then
                    // an emboss over the lettering.
                    g.setColour (Colours::black.withAlpha (0.5f));
                    g.fillPath (text, AffineTransform::translation (1.0f, 1.2f));
                    g.setColour (Colour (0xff8e2616));
                    g.strokePath (text, PathStrokeType (2.0f));
                    g.setColour (Colour (0xff3e0906));
                    g.fillPath (text);
                    drawEmboss (g, text, window.toNearestInt(), 0.5f, 0.8f);
                }

                // Inner shadow at the top of the window and a glass reflection.
                ColourGradient shade (Colours::black.withAlpha (0.7f), 0.0f, window.getY(), Colours::transparentBlack, 0.0f, window.getY() + 7.0f, false);
                g.setGradientFill (shade);
                g.fillRect (window.withHeight (7.0f));
                Path reflection;
                reflection.addRoundedRectangle (window.reduced (4.0f).withHeight (window.getHeight() * 0.38f), 4.0f);
                ColourGradient sheen (Colours::white.withAlpha (on ? 0.14f : 0.1f), 0.0f, window.getY() + 4.0f, Colours::transparentWhite,
                                      0.0f, window.getY() + window.getHeight() * 0.42f, false);
                g.setGradientFill (sheen);
                g.fillPath (reflection);
            }

            // A dark outline on the window's edge, drawn after the clip is lifted.
            g.setColour (Colours::black.withAlpha (0.8f));
            g.strokePath (windowPath, PathStrokeType (1.0f));

            // Four small screws in the bezel corners.
            for (auto p : { Point<float> (11.0f, 11.0f), Point<float> ((float) w - 11.0f, 11.0f), Point<float> (11.0f, (float) h - 11.0f),
                            Point<float> ((float) w - 11.0f, (float) h - 11.0f) })
                drawScrew (g, p, 2.2f, 122);
        }

        return image;
    }

    //==============================================================================
    // Chrome toggle levers.

    void fillChrome (Graphics& g, const Path& shape, float from, float to, bool acrossX)
    {
        // A horizontal cylinder seen from the front reflects a sharp band of light and a dark horizon.
        ColourGradient chrome (Colour (0xff3a3e43), acrossX ? from : 0.0f, acrossX ? 0.0f : from,
                               Colour (0xff55595f), acrossX ? to : 0.0f, acrossX ? 0.0f : to, false);
        // The stops make a light band near 0.18..0.32, a dark horizon at 0.62 and a lighter band
        // at 0.82, between the darker ends.
        chrome.addColour (0.18, Colour (0xffe9edf1));
        chrome.addColour (0.32, Colour (0xffffffff));
        chrome.addColour (0.48, Colour (0xff8b9299));
        chrome.addColour (0.62, Colour (0xff2b2f34));
        chrome.addColour (0.82, Colour (0xffb7bec5));
        g.setGradientFill (chrome);
        g.fillPath (shape);
    }

    void fillSphere (Graphics& g, Rectangle<float> ball)
    {
        // A radial gradient from a highlight up and left of centre to the lower-right corner, with
        // alternating bands towards the edge.
        ColourGradient shine (Colour (0xffffffff), ball.getX() + ball.getWidth() * 0.36f, ball.getY() + ball.getHeight() * 0.3f,
                              Colour (0xff202328), ball.getRight(), ball.getBottom(), true);
        shine.addColour (0.15, Colour (0xffe4e8ec));
        shine.addColour (0.45, Colour (0xff777e86));
        shine.addColour (0.75, Colour (0xff34383d));
        shine.addColour (0.92, Colour (0xff8d949b));
        g.setGradientFill (shine);
        g.fillEllipse (ball);
        g.setColour (Colours::black.withAlpha (0.7f));
        // A thin dark outline just inside the ball's edge.
        g.drawEllipse (ball.reduced (0.4f), 0.8f);
    }

    // The threaded bushing the lever pivots in, seen from the front: a chrome ring around a dark bore.
    void drawBushing (Graphics& g, Rectangle<float> ring)
    {
        g.setColour (Colours::black.withAlpha (0.5f));
        g.fillEllipse (ring.translated (0.8f, 1.0f).reduced (0.5f));
        fillSphere (g, ring);
        // The bore is half the ring's width and 42% of its height.
        const auto bore = ring.withSizeKeepingCentre (ring.getWidth() * 0.5f, ring.getHeight() * 0.42f);
        g.setColour (Colour (0xff0d0e10));
        g.fillEllipse (bore);
        g.setColour (Colours::white.withAlpha (0.4f));
        g.drawEllipse (bore.translated (0.3f, 0.5f), 0.6f);
    }

    // Clipped to the smallest whole-pixel box containing box, so shadows and parts of the sphere
    // never paint outside their lever box.
    void drawLever (Graphics& g, Rectangle<float> box, bool upright)
    {
        Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (box.getSmallestIntegerContainer());
        const auto cx = box.getCentreX(), w = box.getWidth();
        // Example: safeLever.up has w 21, so the ring is 21 x 13.02 centred 6.51 above the box's
        // bottom (67), at y 60.49, and the tip ball is 12.6 x 13.44 centred at y 6 + 6.72 = 12.72.
        const auto ringHeight = w * 0.62f;

        if (upright)
        {
            // Upright: the bushing sits at the box's bottom and the tip ball at its top.
            const auto ring = Rectangle<float> (w, ringHeight).withCentre ({ cx, box.getBottom() - ringHeight * 0.5f });
            const auto tip = Rectangle<float> (w * 0.6f, w * 0.64f).withCentre ({ cx, box.getY() + w * 0.32f });
            drawBushing (g, ring);

            Path shaft;
            // The shaft widens from 0.17 w at the ring to 0.24 w at the tip.
            const auto baseHalf = w * 0.17f, topHalf = w * 0.24f;
            shaft.startNewSubPath (cx - baseHalf, ring.getCentreY());
            shaft.lineTo (cx - topHalf, tip.getCentreY());
            shaft.lineTo (cx + topHalf, tip.getCentreY());
            shaft.lineTo (cx + baseHalf, ring.getCentreY());
            shaft.closeSubPath();

            g.setColour (Colours::black.withAlpha (0.4f));
            // A dark copy of the shaft 1.5 right and 0.5 down.
            g.fillPath (shaft, AffineTransform::translation (1.5f, 0.5f));
            fillChrome (g, shaft, cx - topHalf, cx + topHalf, true);
            g.setColour (Colours::black.withAlpha (0.6f));
            g.strokePath (shaft, PathStrokeType (0.7f));
            // The tip ball is drawn last, over the shaft's upper end.
            fillSphere (g, tip);
        }
        else
        {
            // Tilted down towards the viewer: the shaft comes forward and down, widening, to a large tip.
            const auto ring = Rectangle<float> (w, ringHeight).withCentre ({ cx, box.getY() + ringHeight * 0.5f });
            // Example: monitorLever.down has w 24, so the ring is 24 x 14.88 centred at y 51 +
            // 7.44 = 58.44 and the tip 17.28 x 14.88 centred at y 83 − 7.44 = 75.56.
            const auto tip = Rectangle<float> (w * 0.72f, ringHeight).withCentre ({ cx, box.getBottom() - ringHeight * 0.5f });
            drawBushing (g, ring);

            Path shaft;
            // The shaft widens from 0.16 w at the ring to 0.3 w at the tip.
            const auto topHalf = w * 0.16f, bottomHalf = w * 0.3f;
            shaft.startNewSubPath (cx - topHalf, ring.getCentreY());
            shaft.lineTo (cx + topHalf, ring.getCentreY());
            shaft.lineTo (cx + bottomHalf, tip.getCentreY());
            shaft.lineTo (cx - bottomHalf, tip.getCentreY());
            shaft.closeSubPath();
            fillChrome (g, shaft, cx - bottomHalf, cx + bottomHalf, true);
            g.setColour (Colours::black.withAlpha (0.6f));
            g.strokePath (shaft, PathStrokeType (0.7f));

            g.setColour (Colours::black.withAlpha (0.45f));
            // A dark disc 0.8 right and 1.2 down under the tip ball.
            g.fillEllipse (tip.translated (0.8f, 1.2f).reduced (0.6f));
            fillSphere (g, tip);
        }
    }

    // The lamp glow of a switch's on frame, pixel by pixel: a disc of 16 x 15 pixels lit from white-yellow
    // to amber (the bright core) inside a halo that fades out within 20 pixels of the centre.
    void paintLampGlow (Image& image, int originY, Point<float> centre)
    {
        // Rows 0..84 of the frame starting at originY; setPixelColour replaces each pixel rather
        // than blending.
        Image::BitmapData data (image, Image::BitmapData::readWrite);
        const float coreRx = 7.9f, coreRy = 7.4f, haloRadius = 20.0f;

        for (int y = 0; y < 85; ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto dx = (float) x + 0.5f - centre.x, dy = (float) y + 0.5f - centre.y;
                // e is the normalised distance inside a 7.9 x 7.4 ellipse, 1 on its edge; r is the
                // plain distance for the halo.
                const auto e = std::sqrt ((dx / coreRx) * (dx / coreRx) + (dy / coreRy) * (dy / coreRy));
                const auto r = std::hypot (dx, dy);

                if (e <= 1.0f)
                {
                    const auto hot = 1.0f - e;
                    // At the centre (e = 0) the core is the pale colour, at the edge (e = 1)
                    // amber; the 0.8 power keeps it pale further out.
                    const auto c = Colour (255, 154, 45).interpolatedWith (Colour (255, 246, 214), std::pow (hot, 0.8f));
                    data.setPixelColour (x, originY + y, c);
                }
                else if (r < haloRadius)
                {
                    // Fade is 1 at r 7.5 and 0 at r 20, giving alpha 0.82 down to 0. A pixel just
                    // outside the ellipse can have r a little under 7.5, making fade slightly over
                    // 1; jlimit keeps alpha at 0.82.
                    const auto fade = std::pow (1.0f - (r - 7.5f) / (haloRadius - 7.5f), 2.2f);
                    data.setPixelColour (x, originY + y, Colour (255, 124, 24).withAlpha (jlimit (0.0f, 0.82f, 0.82f * fade)));
                }
            }
        }
    }

    // The lamp glow is written first into the lower (on) frame; the tilted lever is drawn in the
    // upper frame, the origin moves down one frame, and the upright lever is drawn over the glow.
    Image drawSwitch (const LeverLayout& layout)
    {
        constexpr int w = 94, h = 85;
        Image image (Image::ARGB, w, h * 2, true);
        paintLampGlow (image, h, layout.lamp);

        Graphics g (image);
        drawLever (g, layout.down, false);
        g.setOrigin (0, h);
        drawLever (g, layout.up, true);
        return image;
    }

    // Converts to RGB, dropping alpha.
    Image toRgb (const Image& image)
    {
        return image.convertedToFormat (Image::RGB);
    }
} // namespace

// Paints each image in turn and returns them with their file names; nothing is shared between
// calls.
std::vector<NamedImage> drawAllImages()
{
    // Three full backgrounds: plain, with glowing grilles, and with the dB label lit.
    const auto background = drawBackground (false, false);
    const auto turbo = drawBackground (true, false);
    const auto decibel = drawBackground (false, true);

    // background.png keeps ARGB while the turbo variant and the unit_db crop are converted to RGB.
    // The crop is the readout panel's 93 x 41 pixels from the decibel background, copied before
    // conversion. transparent.png is a single cleared pixel.
    return {
        { "background.png", background },
        { "background_turbo.png", toRgb (turbo) },
        { "unit_db.png", toRgb (decibel.getClippedImage (readoutPanel).createCopy()) },
        { "digits.png", drawDigits() },
        { "digit_point.png", drawDigitPoint() },
        { "transparent.png", Image (Image::ARGB, 1, 1, true) },
        { "logo.png", drawLogo() },
        { "fader_knob.png", drawFaderKnob() },
        { "fader_shadow.png", drawFaderShadow() },
        { "enable_button.png", drawEnableButton() },
        { "turbo_button.png", drawTurboButton() },
        { "safe_switch.png", drawSwitch (safeLever) },
        { "monitor_switch.png", drawSwitch (monitorLever) },
    };
}
} // namespace kelvra::imagegen
