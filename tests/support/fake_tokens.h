#pragma once

// The pairing tokens' Bearer value, settable by a test.

#include "services/http/tavik_http.h"

namespace tavik::testing {

class FakeTokens : public tavik::TokenHeaderSource {
public:
    explicit FakeTokens(QString value = {}) : m_value(std::move(value)) {}
    QString cabecera() const override { return m_value; }
    void set(const QString &value) { m_value = value; }

private:
    QString m_value;
};

}  // namespace tavik::testing
