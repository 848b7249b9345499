/*
 * Builds fillable outlines of short captions from a small built-in stroke font. glyphFor maps each
 * character to centre-line polylines in a grid with cap height 10. makeLettering places the glyphs
 * left to right and thickens every stroke with PathStrokeType. It then slants the result about the
 * baseline and stretches it to fill the given bounds. The returned Path already carries the stroke
 * width, so callers fill it rather than stroke it.
 */
#include "Lettering.h"

#include <initializer_list>
#include <vector>

namespace kelvra::imagegen
{
using namespace juce;

namespace
{
    // One stroke of a glyph: a polyline in units (cap height 10, x-height 6, baseline y = 10).
    struct Stroke
    {
        // Must hold at least one point, because makeLettering starts each subpath at
        // points.front().
        std::vector<Point<float>> points;
        // When set, the last point joins back to the first with a mitered corner instead of two
        // square end caps.
        bool closed = false;
    };

    struct Glyph
    {
        // Advance in units, not counting the stroke thickness that makeLettering adds. Single
        // vertical strokes use 0, so 'I' and 'l' advance by stroke width plus tracking only.
        float width = 0.0f;
        std::vector<Stroke> strokes;
    };

    // open and loop differ only in the closed flag they set.
    Stroke open (std::initializer_list<Point<float>> points)
    {
        return { points, false };
    }

    Stroke loop (std::initializer_list<Point<float>> points)
    {
        return { points, true };
    }

    Glyph glyphFor (juce_wchar c)
    {
        using P = Point<float>;

        // Upper and lower case are separate entries, so a letter with only one case listed here
        // falls to default in the other case.
        switch (c)
        {
            case 'A': return { 7.0f, { open ({ P (0, 10), P (0, 2.4f), P (2.4f, 0), P (4.6f, 0), P (7, 2.4f), P (7, 10) }),
                                       open ({ P (0, 6), P (7, 6) }) } };
            case 'B': return { 7.0f, { open ({ P (0, 5), P (5.6f, 5), P (7, 3.4f), P (7, 1.6f), P (5.4f, 0), P (0, 0), P (0, 10),
                                               P (5.4f, 10), P (7, 8.4f), P (7, 6.6f), P (5.6f, 5) }) } };
            // D and O are closed loops, so their outlines have no end caps.
            case 'D': return { 7.0f, { loop ({ P (0, 0), P (4.6f, 0), P (7, 2.4f), P (7, 7.6f), P (4.6f, 10), P (0, 10) }) } };
            case 'E': return { 6.6f, { open ({ P (6.6f, 0), P (0, 0), P (0, 10), P (6.6f, 10) }),
                                       open ({ P (0, 5), P (5.4f, 5) }) } };
            case 'F': return { 6.6f, { open ({ P (6.6f, 0), P (0, 0), P (0, 10) }),
                                       open ({ P (0, 5), P (5.4f, 5) }) } };
            case 'I': return { 0.0f, { open ({ P (0, 0), P (0, 10) }) } };
            case 'K': return { 6.4f, { open ({ P (0, 0), P (0, 10) }),
                                       open ({ P (6.2f, 0), P (0, 5.8f) }),
                                       open ({ P (2.3f, 3.9f), P (6.4f, 10) }) } };
            case 'L': return { 6.4f, { open ({ P (0, 0), P (0, 10), P (6.4f, 10) }) } };
            case 'M': return { 8.0f, { open ({ P (0, 10), P (0, 0), P (4, 5.6f), P (8, 0), P (8, 10) }) } };
            case 'N': return { 7.0f, { open ({ P (0, 10), P (0, 0), P (7, 10), P (7, 0) }) } };
            case 'O': return { 7.0f, { loop ({ P (2.2f, 0), P (4.8f, 0), P (7, 2.2f), P (7, 7.8f), P (4.8f, 10), P (2.2f, 10),
                                               P (0, 7.8f), P (0, 2.2f) }) } };
            case 'R': return { 7.0f, { open ({ P (0, 10), P (0, 0), P (5.4f, 0), P (7, 1.6f), P (7, 3.6f), P (5.4f, 5.2f), P (0, 5.2f) }),
                                       open ({ P (4.0f, 5.2f), P (7, 8.2f), P (7, 10) }) } };
            case 'S': return { 7.0f, { open ({ P (7, 0), P (1.6f, 0), P (0, 1.6f), P (0, 3.4f), P (1.6f, 5), P (5.4f, 5), P (7, 6.6f),
                                               P (7, 8.4f), P (5.4f, 10), P (0, 10) }) } };
            case 'T': return { 7.0f, { open ({ P (0, 0), P (7, 0) }), open ({ P (3.5f, 0), P (3.5f, 10) }) } };
            case 'U': return { 7.0f, { open ({ P (0, 0), P (0, 7.8f), P (2.2f, 10), P (4.8f, 10), P (7, 7.8f), P (7, 0) }) } };
            case 'V': return { 7.0f, { open ({ P (0, 0), P (3.5f, 10), P (7, 0) }) } };
            case 'X': return { 7.0f, { open ({ P (0, 0), P (7, 10) }), open ({ P (7, 0), P (0, 10) }) } };
            // Lower-case bodies start at the x-height line y = 4, and ascenders such as d and l
            // start at y = 0. All of them end on the baseline at y = 10.
            case 'a': return { 6.0f, { open ({ P (0.4f, 4), P (4.6f, 4), P (6, 5.4f), P (6, 10) }),
                                       open ({ P (6, 7), P (1.4f, 7), P (0, 8.2f), P (0, 8.8f), P (1.2f, 10), P (6, 10) }) } };
            case 'd': return { 6.0f, { open ({ P (6, 0), P (6, 10), P (1.4f, 10), P (0, 8.6f), P (0, 5.4f), P (1.4f, 4), P (6, 4) }) } };
            case 'e': return { 6.0f, { open ({ P (0.2f, 7), P (6, 7), P (6, 5.4f), P (4.6f, 4), P (1.4f, 4), P (0, 5.4f), P (0, 8.6f),
                                               P (1.4f, 10), P (5.8f, 10) }) } };
            case 'l': return { 0.0f, { open ({ P (0, 0), P (0, 10) }) } };
            case 'r': return { 5.0f, { open ({ P (0, 10), P (0, 4) }), open ({ P (0, 6.4f), P (2.4f, 4), P (5, 4) }) } };
            case 'v': return { 6.0f, { open ({ P (0, 4), P (3, 10), P (6, 4) }) } };
            // A diagonal with two small closed boxes on either side of it.
            case '%': return { 7.0f, { open ({ P (6.6f, 0), P (0.4f, 10) }),
                                       loop ({ P (0, 0.2f), P (2.4f, 0.2f), P (2.4f, 3.4f), P (0, 3.4f) }),
                                       loop ({ P (4.6f, 6.6f), P (7, 6.6f), P (7, 9.8f), P (4.6f, 9.8f) }) } };
            // Any other character, space included, draws nothing but still advances 3 units plus
            // stroke width and tracking.
            default: return { 3.0f, {} };
        }
    }
} // namespace

Path makeLettering (const String& text, const LetteringStyle& style, Rectangle<float> bounds)
{
    Path outline;
    float penX = 0.0f;

    for (auto c : text)
    {
        const auto glyph = glyphFor (c);

        for (const auto& stroke : glyph.strokes)
        {
            // Each stroke is thickened on its own, so strokes that cross become overlapping
            // subpaths. Path's default non-zero winding still fills those overlaps solid.
            Path centreLine;
            centreLine.startNewSubPath (stroke.points.front().translated (penX, 0.0f));

            for (size_t i = 1; i < stroke.points.size(); ++i)
                centreLine.lineTo (stroke.points[i].translated (penX, 0.0f));

            if (stroke.closed)
                centreLine.closeSubPath();

            Path thick;
            // Square caps extend each open end by half the stroke width, so strokes meeting end to
            // end, as in E, close without a notch.
            PathStrokeType (style.strokeWidth, PathStrokeType::mitered, PathStrokeType::square)
                .createStrokedPath (thick, centreLine);
            outline.addPath (thick);
        }

        // With strokeWidth 1.6 and tracking 2.4, as in the contact sheet, 'O' (width 7) moves the
        // pen to 11. 'N' then spans 11 to 18 units before scaling.
        penX += glyph.width + style.strokeWidth + style.tracking;
    }

    // After the translation each point moves right by slant * (10 - y). Baseline points stay put
    // and the cap line shifts by slant * 10, so a positive slant leans right.
    outline.applyTransform (AffineTransform::shear (-style.slant, 0.0f).translated (style.slant * 10.0f, 0.0f));
    // Passing false scales width and height independently, so the stroked outline fills bounds
    // exactly. In the contact sheet, "OFF" is stretched to 30 x 14 and "ON" to 20 x 14.
    outline.applyTransform (outline.getTransformToScaleToFit (bounds, false));
    return outline;
}
} // namespace kelvra::imagegen
