#pragma once

#include <string>
#include <string_view>

// The head of an HTTP answer, read line by line as the client hands the lines over: whether
// the final head has ended, and its Location. Interim (1xx) heads are passed over. Each line is
// looked at once; only a Location's value is kept.
class ResponseHead final
{
public:
    // One line of the head, its line end included, and the status code of the head it belongs to.
    void take (std::string_view line, long status);

    bool isComplete() const noexcept { return complete; }

    // The final head's first Location, without surrounding white space; empty when it has none.
    const std::string& location() const noexcept { return firstLocation; }

private:
    std::string firstLocation;
    bool complete = false;
};
