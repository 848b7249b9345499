/*
 * Procedural surface textures and drawing helpers for the artwork. hashNoise turns integer
 * coordinates and a seed into a value, and valueNoise blends those lattice values smoothly. The
 * image routines sum several valueNoise layers at different scales to raise or lower pixel
 * brightness. makeBrushedMetal builds a fresh tile and applyWear alters an existing image in
 * place, while the Graphics routines paint scratches, bevels, screws, hazard stripes and chrome
 * over whatever is already drawn. All the randomness comes from the seed, through hashNoise or a
 * seeded Random, so the same arguments give the same pixels, and no state is shared between calls.
 */
#include "Materials.h"

#include <cmath>

namespace kelvra::imagegen
{
using namespace juce;

// The coordinates are cast to uint32 before mixing, so negative coordinates hash like any others
// and every multiply wraps instead of overflowing.
float hashNoise (int x, int y, uint32 seed) noexcept
{
    auto h = (uint32) x * 0x8da6b343u ^ (uint32) y * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // Shifting right by 8 keeps 24 bits, at most 16777215. Dividing by 2^24 gives a value a float
    // holds exactly, so the result stays in [0, 1) and never reaches 1.
    return (float) (h >> 8) / 16777216.0f;
}

float valueNoise (float x, float y, uint32 seed) noexcept
{
    // floor rather than a cast, so negative coordinates pick the cell to their left: x = -0.3
    // gives x0 = -1 and fx = 0.7.
    const auto x0 = (int) std::floor (x), y0 = (int) std::floor (y);
    auto fx = x - (float) x0, fy = y - (float) y0;
    // The fraction is eased with 3t² - 2t³, which has zero slope at each lattice point, so the
    // noise shows no creases along the grid lines. For example, fx = 0.25 becomes 0.15625.
    fx = fx * fx * (3.0f - 2.0f * fx);
    fy = fy * fy * (3.0f - 2.0f * fy);
    const auto a = hashNoise (x0, y0, seed), b = hashNoise (x0 + 1, y0, seed);
    const auto c = hashNoise (x0, y0 + 1, seed), d = hashNoise (x0 + 1, y0 + 1, seed);
    // This is a bilinear blend of the four corners written out in expanded form. It gives a at (0,
    // 0) and d at (1, 1), and never leaves the range of the corners, so it stays in [0, 1).
    return a + (b - a) * fx + (c - a) * fy + (a - b - c + d) * fx * fy;
}

Image makeBrushedMetal (int w, int h, Colour base, float streak, float grain, uint32 seed, bool vertical)
{
    // The image is left uninitialised because the loop writes every pixel.
    Image image (Image::ARGB, w, h, false);
    Image::BitmapData data (image, Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
    {
        for (int x = 0; x < w; ++x)
        {
            // u runs along the brushing, v across it.
            const auto u = (float) (vertical ? y : x);
            const auto v = (float) (vertical ? x : y);
            // Dividing u by 90, 23 and 6 while multiplying v stretches each layer along the
            // brushing, which gives long streaks. The weights sum to 1, so lines stays in [0, 1),
            // and each layer uses its own seed offset.
            const auto lines = 0.55f * valueNoise (u / 90.0f, v * 1.3f, seed)
                             + 0.30f * valueNoise (u / 23.0f, v * 0.9f, seed + 1)
                             + 0.15f * valueNoise (u / 6.0f, v * 1.7f, seed + 2);
            const auto speck = hashNoise (x, y, seed + 3);
            const auto k = 1.0f + streak * (lines - 0.5f) * 2.0f + grain * (speck - 0.5f) * 2.0f;
            data.setPixelColour (x, y, Colour::fromFloatRGBA (jlimit (0.0f, 1.0f, base.getFloatRed() * k),
                                                              jlimit (0.0f, 1.0f, base.getFloatGreen() * k),
                                                              jlimit (0.0f, 1.0f, base.getFloatBlue() * k),
                                                              1.0f));
        }
    }

    return image;
}

void applyWear (Image& image, Rectangle<int> area, float amount, uint32 seed)
{
    // The area is clipped to the image first, so a rectangle that lies partly or wholly outside is
    // allowed; an empty intersection simply runs no iterations.
    area = area.getIntersection (image.getBounds());
    Image::BitmapData data (image, Image::BitmapData::readWrite);

    for (int y = area.getY(); y < area.getBottom(); ++y)
    {
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto patches = valueNoise ((float) x / 37.0f, (float) y / 29.0f, seed) * 0.65f
                               + valueNoise ((float) x / 11.0f, (float) y / 9.0f, seed + 7) * 0.35f;
            // Below 0.5 grime darkens; the brightest patches look rubbed to bare metal.
            auto k = 1.0f + amount * (patches - 0.5f) * 1.6f;

            // An extra term is added on top of the linear one. With amount 1 and patches 0.9, k =
            // 1 + 0.4 × 1.6 = 1.64, plus 0.18 × 2 = 2.0.
            if (patches > 0.72f)
                k += amount * (patches - 0.72f) * 2.0f;

            auto c = data.getPixelColour (x, y);
            // Only RGB is scaled; the pixel keeps its existing alpha.
            data.setPixelColour (x, y, Colour::fromFloatRGBA (jlimit (0.0f, 1.0f, c.getFloatRed() * k),
                                                              jlimit (0.0f, 1.0f, c.getFloatGreen() * k),
                                                              jlimit (0.0f, 1.0f, c.getFloatBlue() * k),
                                                              c.getFloatAlpha()));
        }
    }
}

void drawScratches (Graphics& g, Rectangle<float> area, int count, uint32 seed, float alpha)
{
    // The scratches come from one Random seeded per call, so their layout depends on the exact
    // order of the draws below. Adding or reordering a draw moves every scratch after it.
    Random random ((int64) seed);

    for (int i = 0; i < count; ++i)
    {
        const auto x = area.getX() + random.nextFloat() * area.getWidth();
        const auto y = area.getY() + random.nextFloat() * area.getHeight();
        // The angle lies within ±0.6 rad of horizontal and is flipped by pi half of the time, so
        // scratches start at their point and run either way.
        const auto angle = (random.nextFloat() - 0.5f) * 1.2f + (random.nextBool() ? 0.0f : MathConstants<float>::pi);
        const auto length = 4.0f + random.nextFloat() * 22.0f;
        const auto bend = (random.nextFloat() - 0.5f) * 4.0f;

        Path scratch;
        scratch.startNewSubPath (x, y);
        // The control point is the midpoint pushed along the perpendicular (-sin, cos) by bend, so
        // a scratch 4 to 26 units long bows sideways by up to ±2.
        scratch.quadraticTo (x + std::cos (angle) * length * 0.5f - std::sin (angle) * bend,
                             y + std::sin (angle) * length * 0.5f + std::cos (angle) * bend,
                             x + std::cos (angle) * length, y + std::sin (angle) * length);

        g.setColour (Colours::black.withAlpha (alpha * 0.8f));
        // A darker, wider copy is stroked first, offset down and to the right, to act as a shadow.
        // The lighter line is then stroked at the original place, and its alpha takes one more
        // random draw.
        g.strokePath (scratch, PathStrokeType (0.9f), AffineTransform::translation (0.4f, 0.6f));
        g.setColour (Colours::white.withAlpha (alpha * (0.4f + 0.6f * random.nextFloat())));
        g.strokePath (scratch, PathStrokeType (0.6f));
    }
}

void drawBevel (Graphics& g, Rectangle<float> r, float corner, float width, bool raised, float strength)
{
    const auto light = Colours::white.withAlpha (0.55f * strength);
    const auto dark = Colours::black.withAlpha (0.75f * strength);
    const auto topLeft = raised ? light : dark;
    const auto bottomRight = raised ? dark : light;

    // The bevel is built from one ring per whole step of width, and the fade falls off as the
    // rings move inward. For width 2.5 there are three rings with fades 1, 0.6 and 0.2. max(1,
    // width) keeps widths below 1 from dividing by less than 1, and a width of 0 draws nothing.
    for (int i = 0; i < (int) std::ceil (width); ++i)
    {
        const auto fade = 1.0f - (float) i / std::max (1.0f, width);
        // The extra 0.5 centres each one-unit stroke on a pixel row. The loop stops once the
        // rectangle is too small to hold another ring.
        auto ring = r.reduced ((float) i + 0.5f);

        if (ring.isEmpty())
            break;

        Path outline;
        // The corner radius shrinks with the inset so the rings stay concentric with the outer
        // outline.
        outline.addRoundedRectangle (ring, std::max (0.0f, corner - (float) i));

        // The gradient runs diagonally from the top-left to the bottom-right. The transparent stop
        // at its middle fades out the top-right and bottom-left corners, so light and dark show
        // only on their own sides.
        ColourGradient gradient (topLeft.withMultipliedAlpha (fade), ring.getX(), ring.getY(),
                                 bottomRight.withMultipliedAlpha (fade), ring.getRight(), ring.getBottom(), false);
        gradient.addColour (0.5, Colours::transparentBlack);
        g.setGradientFill (gradient);
        g.strokePath (outline, PathStrokeType (1.0f));
    }
}

void drawScrew (Graphics& g, Point<float> centre, float radius, uint32 seed)
{
    // The turn comes from the truncated centre and the seed, so screws at different places turn
    // differently while a given screw always looks the same.
    const auto angle = hashNoise ((int) centre.x, (int) centre.y, seed) * MathConstants<float>::pi;

    // Countersink: a dark ring with a light lip at its lower right.
    g.setColour (Colours::black.withAlpha (0.6f));
    // The countersink disc reaches 1.2 units beyond the head on every side.
    g.fillEllipse (Rectangle<float> (radius * 2.0f + 2.4f, radius * 2.0f + 2.4f).withCentre (centre));
    {
        ColourGradient lip (Colours::black.withAlpha (0.0f), centre.x - radius, centre.y - radius,
                            Colours::white.withAlpha (0.35f), centre.x + radius, centre.y + radius, false);
        g.setGradientFill (lip);
        g.drawEllipse (Rectangle<float> (radius * 2.0f + 1.6f, radius * 2.0f + 1.6f).withCentre (centre), 0.9f);
    }

    // Head: a domed steel disc, lit from the upper left.
    const auto head = Rectangle<float> (radius * 2.0f, radius * 2.0f).withCentre (centre);
    // The final true makes this a radial gradient, centred up and to the left of the middle and
    // reaching to the lower right.
    ColourGradient dome (Colour (0xffc9ccd0), centre.x - radius * 0.5f, centre.y - radius * 0.6f,
                         Colour (0xff2c2e31), centre.x + radius * 0.9f, centre.y + radius * 0.9f, true);
    dome.addColour (0.45, Colour (0xff7d8186));
    g.setGradientFill (dome);
    g.fillEllipse (head);
    g.setColour (Colours::black.withAlpha (0.55f));
    g.drawEllipse (head, 0.6f);

    // Cross recess.
    Path cross;
    const auto arm = radius * 0.62f, thick = std::max (0.9f, radius * 0.24f);
    // Both bars are built around the origin so the rotation turns the cross about its own centre
    // before it is moved to the screw's centre.
    cross.addRectangle (-arm, -thick * 0.5f, arm * 2.0f, thick);
    cross.addRectangle (-thick * 0.5f, -arm, thick, arm * 2.0f);
    const auto place = AffineTransform::rotation (angle).translated (centre);
    g.setColour (Colours::white.withAlpha (0.35f));
    // A light copy offset down and to the right is drawn first. The dark recess over it leaves a
    // thin lit edge on the lower-right side of each arm.
    g.fillPath (cross, place.translated (0.5f, 0.5f));
    g.setColour (Colour (0xff101112));
    g.fillPath (cross, place);

    // Small specular glint.
    g.setColour (Colours::white.withAlpha (0.55f));
    g.fillEllipse (Rectangle<float> (radius * 0.5f, radius * 0.35f)
                       .withCentre (centre.translated (-radius * 0.42f, -radius * 0.5f)));
}

void drawHazardStripes (Graphics& g, Rectangle<float> area, Colour light, Colour dark, float stripeWidth,
                        uint32 seed, float wear)
{
    Graphics::ScopedSaveState state (g);
    // The stripes reach beyond the area on both sides, so the clip trims them. The saved state
    // above undoes the clip on return.
    g.reduceClipRegion (area.getSmallestIntegerContainer());

    g.setColour (dark);
    g.fillRect (area);

    Path stripes;
    const auto span = area.getWidth() + area.getHeight();

    // Each stripe is a parallelogram whose top is shifted right by the area's height, which makes
    // it lean at 45°. Starting at -span makes sure stripes whose bottoms begin left of the area
    // still cover its left edge. A step of twice stripeWidth leaves an equal dark gap between
    // stripes.
    for (auto s = -span; s < span; s += stripeWidth * 2.0f)
    {
        const auto x = area.getX() + s;
        stripes.startNewSubPath (x, area.getBottom());
        stripes.lineTo (x + stripeWidth, area.getBottom());
        stripes.lineTo (x + stripeWidth + area.getHeight(), area.getY());
        stripes.lineTo (x + area.getHeight(), area.getY());
        stripes.closeSubPath();
    }

    g.setColour (light);
    g.fillPath (stripes);

    // Chipped paint and grime, pixel by pixel from the noise field.
    const auto box = area.getSmallestIntegerContainer();
    // The wear layer starts cleared to transparent. Its noise is sampled at absolute canvas
    // coordinates px, py, so the wear pattern stays tied to canvas position rather than to the
    // area.
    Image wearLayer (Image::ARGB, box.getWidth(), box.getHeight(), true);
    {
        Image::BitmapData data (wearLayer, Image::BitmapData::writeOnly);

        for (int y = 0; y < box.getHeight(); ++y)
        {
            for (int x = 0; x < box.getWidth(); ++x)
            {
                const auto px = box.getX() + x, py = box.getY() + y;
                // The fine noise is multiplied by a coarse field, so chips appear only where both
                // are high, which clusters them.
                const auto chip = valueNoise ((float) px / 2.3f, (float) py / 2.1f, seed)
                                * valueNoise ((float) px / 9.0f, (float) py / 8.0f, seed + 5);
                const auto grime = valueNoise ((float) px / 17.0f, (float) py / 23.0f, seed + 9);
                // The threshold falls from 0.6 at no wear to 0.4 at full wear, and scraped ramps
                // from 0 to 1 over 0.06 above it. With wear 1 and chip 0.43, scraped = 0.5.
                const auto threshold = 0.6f - 0.2f * wear;
                const auto scraped = jlimit (0.0f, 1.0f, (chip - threshold) / 0.06f);
                // Dirt appears where grime is below 0.55 and is capped at 0.45. With wear 1 and
                // grime 0.1, dirt = 0.405.
                const auto dirt = jlimit (0.0f, 0.45f, wear * (0.55f - grime) * 0.9f);
                const auto bare = Colour (0xff6e7074).withMultipliedBrightness (0.8f + 0.4f * hashNoise (px, py, seed + 11));
                data.setPixelColour (x, y, scraped > 0.0f ? bare.withAlpha (0.85f * scraped + dirt * (1.0f - scraped))
                                                          : Colours::black.withAlpha (dirt));
            }
        }
    }
    g.drawImageAt (wearLayer, box.getX(), box.getY());

    // A faint sheen from the upper left.
    ColourGradient sheen (Colours::white.withAlpha (0.12f), area.getX(), area.getY(),
                          Colours::black.withAlpha (0.25f), area.getRight(), area.getBottom(), false);
    // The sheen is filled last, so it lies over the paint and the wear alike.
    g.setGradientFill (sheen);
    g.fillRect (area);
}

Image blurred (const Image& source, float radius)
{
    auto result = source.createCopy();
    // The kernel holds 2·ceil(3·radius)+1 taps, always an odd number centred on the pixel; radius
    // 2 gives 13 taps.
    ImageConvolutionKernel kernel ((int) std::ceil (radius * 3.0f) * 2 + 1);
    kernel.createGaussianBlur (radius);
    // The kernel reads from the untouched source and writes into the copy, so pixels already
    // blurred are never read again.
    kernel.applyToImage (result, source, result.getBounds());
    return result;
}

ColourGradient chromeGradient (float top, float bottom, float x)
{
    // Both ends share x, so the colour varies only from top to bottom. The stops fall from bright
    // to a near-black band just past the middle (0.46 to 0.50), then brighten again toward 0.84
    // and the bottom.
    ColourGradient chrome (Colour (0xffffffff), x, top, Colour (0xffe6eaee), x, bottom, false);
    chrome.addColour (0.25, Colour (0xffdde2e7));
    chrome.addColour (0.46, Colour (0xff9ba4ae));
    chrome.addColour (0.50, Colour (0xff1f2328));
    chrome.addColour (0.60, Colour (0xff3b4147));
    chrome.addColour (0.84, Colour (0xffaab2ba));
    return chrome;
}
} // namespace kelvra::imagegen
