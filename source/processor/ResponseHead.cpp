/*
 * Tracks an HTTP answer's head from the lines the client hands over: a blank line ends a head, and
 * the first Location value of the final head is kept.
 */
#include "ResponseHead.h"

#include <algorithm>
#include <cctype>

namespace
{
    std::string_view trimmed (std::string_view text)
    {
        constexpr const char* space = " \t\r\n";
        const auto first = text.find_first_not_of (space);

        if (first == std::string_view::npos)
            return {};

        // For " /a \r\n", first is 1 and the last non-space is 2, which gives "/a".
        return text.substr (first, text.find_last_not_of (space) - first + 1);
    }

    bool startsWithIgnoringCase (std::string_view text, std::string_view prefix)
    {
        return text.size() >= prefix.size()
            && std::equal (prefix.begin(), prefix.end(), text.begin(),
                           [] (char a, char b) { return std::tolower ((unsigned char) a) == std::tolower ((unsigned char) b); });
    }
}

void ResponseHead::take (std::string_view line, long status)
{
    constexpr std::string_view locationName = "location:";

    // Lines after the final head are ignored, so the kept Location stays that head's.
    if (complete)
        return;

    if (trimmed (line).empty())
    {
        // A blank line ends a head; an interim one is followed by the answer's own.
        complete = status >= 200;

        // An interim head, such as a 100, drops its Location so that the final head's own is read.
        if (! complete)
            firstLocation.clear();
    }
    else if (firstLocation.empty() && startsWithIgnoringCase (line, locationName))
    {
        firstLocation = trimmed (line.substr (locationName.size()));
    }
}
