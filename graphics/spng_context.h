#pragma once

#include <spng.h>

namespace tessarine {

// A libspng context, freed when the object goes.
class SpngContext {
  public:
    explicit SpngContext(int flags) : m_ctx(spng_ctx_new(flags)) {}
    SpngContext(const SpngContext&) = delete;
    SpngContext& operator=(const SpngContext&) = delete;
    ~SpngContext() { spng_ctx_free(m_ctx); }
    spng_ctx* get() const { return m_ctx; }

  private:
    spng_ctx* m_ctx;
};

} // namespace tessarine
