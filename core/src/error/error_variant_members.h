#pragma once

// The out-of-line members of ErrorVariant. Only the source that
// instantiates an error's ErrorVariant includes this, so no caller can
// inline them (see error_variant.h).

#include "error/error_variant.h"

namespace tarnwick {

template<typename Kinds>
ErrorVariant<Kinds>::ErrorVariant(ErrorVariant const&) = default;
template<typename Kinds>
ErrorVariant<Kinds>::ErrorVariant(ErrorVariant&&) noexcept = default;
template<typename Kinds>
ErrorVariant<Kinds>& ErrorVariant<Kinds>::operator=(ErrorVariant const&) = default;
template<typename Kinds>
ErrorVariant<Kinds>& ErrorVariant<Kinds>::operator=(ErrorVariant&&) noexcept = default;
template<typename Kinds>
ErrorVariant<Kinds>::~ErrorVariant() = default;

}
