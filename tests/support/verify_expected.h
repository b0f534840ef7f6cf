#pragma once
#include <QTest>

// QVERIFY for a std::expected<..., QString>: on failure the test log shows the Russian error text.
#define KOLMO_VERIFY_OK(result) \
    QVERIFY2((result).has_value(), (result).has_value() ? "" : qPrintable((result).error()))
