#include <editor/DisplayLanguage.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <optional>

namespace
{
    const char* const languageVariables[] = { "LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG" };

    // Sets the four variables for one test and puts the previous values back afterwards.
    class LanguageEnvironment : public testing::Test
    {
    protected:
        void SetUp() override
        {
            for (const auto* name : languageVariables)
            {
                const auto* value = std::getenv (name);
                saved.push_back (value != nullptr ? std::optional<std::string> (value) : std::nullopt);
            }
        }

        void TearDown() override
        {
            for (size_t index = 0; index < saved.size(); ++index)
                set (languageVariables[index], saved[index]);
        }

        // Empty strings leave a variable unset.
        static void setAll (const char* language, const char* lcAll, const char* lcMessages, const char* lang)
        {
            const char* values[] = { language, lcAll, lcMessages, lang };

            for (size_t index = 0; index < std::size (values); ++index)
                set (languageVariables[index], *values[index] != 0 ? std::optional<std::string> (values[index]) : std::nullopt);
        }

        static void set (const char* name, const std::optional<std::string>& value)
        {
            if (value.has_value())
                setenv (name, value->c_str(), 1);
            else
                unsetenv (name);
        }

    private:
        std::vector<std::optional<std::string>> saved;
    };

    struct EnvironmentCase
    {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        const char* expectedTag;
        const char* expectedTypeface;
    };

    void PrintTo (const EnvironmentCase& row, std::ostream* os)
    {
        *os << "LANGUAGE=" << row.language << " LC_ALL=" << row.lcAll << " LC_MESSAGES=" << row.lcMessages << " LANG=" << row.lang;
    }

    class DisplayLanguage : public LanguageEnvironment,
                            public testing::WithParamInterface<EnvironmentCase>
    {
    };
}

TEST_P (DisplayLanguage, ReadsTheEnvironmentLikeGettext)
{
    const auto& row = GetParam();
    setAll (row.language, row.lcAll, row.lcMessages, row.lang);

    const auto tag = getPreferredDisplayLanguage();
    EXPECT_EQ (tag, row.expectedTag);
    EXPECT_EQ (interfaceTypefaceFor (tag), row.expectedTypeface);
}

INSTANTIATE_TEST_SUITE_P (Environments, DisplayLanguage,
                          testing::Values (
                              // LANGUAGE is a priority list: its first entry wins over the locale variables.
                              EnvironmentCase { "ja_JP:en_US", "", "", "en_US.UTF-8", "ja-JP", "Meiryo UI" },
                              EnvironmentCase { "en_US:ja_JP", "", "", "ja_JP.UTF-8", "en-US", "" },
                              EnvironmentCase { ":zh_CN:en", "", "", "", "zh-CN", "Microsoft YaHei UI" },
                              EnvironmentCase { "ja", "", "", "", "ja", "Meiryo UI" },
                              // Then LC_ALL, LC_MESSAGES and LANG, in that order.
                              EnvironmentCase { "", "de_DE.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", "de-DE", "" },
                              EnvironmentCase { "", "", "zh_TW.UTF-8", "en_US.UTF-8", "zh-TW", "Microsoft YaHei UI" },
                              EnvironmentCase { "", "", "", "ja_JP.UTF-8", "ja-JP", "Meiryo UI" },
                              EnvironmentCase { "", "", "", "zh_TW", "zh-TW", "Microsoft YaHei UI" },
                              EnvironmentCase { "", "", "", "sr_RS.UTF-8@latin", "sr-RS", "" },
                              // The font choice is case-sensitive: upper-case ZH is not Chinese.
                              EnvironmentCase { "", "", "", "ZH_CN.UTF-8", "ZH-CN", "" },
                              // No language of its own: English.
                              EnvironmentCase { "", "", "", "C", "en", "" },
                              EnvironmentCase { "", "", "", "C.UTF-8", "en", "" },
                              EnvironmentCase { "", "POSIX", "", "ja_JP.UTF-8", "en", "" },
                              EnvironmentCase { "", "", "", "", "en", "" }));

TEST (InterfaceTypeface, FollowsTheExactLanguagePrefix)
{
    for (const auto* tag : { "zh-CN", "zh-TW", "zh-Hans-CN" })
        EXPECT_EQ (interfaceTypefaceFor (tag), "Microsoft YaHei UI") << tag;

    EXPECT_EQ (interfaceTypefaceFor ("ja-JP"), "Meiryo UI");

    for (const auto* tag : { "en-US", "ko-KR", "en", "ZH-CN", "JA-JP", "" })
        EXPECT_EQ (interfaceTypefaceFor (tag), "") << tag;
}

TEST_F (LanguageEnvironment, ReadingTheLanguageLeavesTheProcessLocaleAlone)
{
    setAll ("", "", "", "ja_JP.UTF-8");
    const std::string before = std::setlocale (LC_ALL, nullptr);

    EXPECT_EQ (getPreferredDisplayLanguage(), "ja-JP");
    EXPECT_EQ (std::setlocale (LC_ALL, nullptr), before);
}
