// A locale with a comma as decimal separator for the duration of a test; the test is
// skipped, visibly, where the machine has none (scripts/install-deps.sh generates one).
#pragma once

#include <clocale>
#include <string>

#include <gtest/gtest.h>

class CommaLocale {
public:
    explicit CommaLocale(int category) : category_(category)
    {
        const char* old = std::setlocale(category, nullptr);
        saved_ = old ? old : "C";
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nl_NL.UTF-8"})
            if (std::setlocale(category, name) && *std::localeconv()->decimal_point == ',') {
                active_ = true;
                return;
            }
        std::setlocale(category, saved_.c_str());
    }
    ~CommaLocale() { std::setlocale(category_, saved_.c_str()); }
    bool Active() const { return active_; }

private:
    int category_;
    std::string saved_;
    bool active_ = false;
};

// Opens a comma locale in the calling test, or skips it.
#define WITH_COMMA_LOCALE(category)                                                        \
    CommaLocale commaLocale(category);                                                     \
    if (!commaLocale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed"
