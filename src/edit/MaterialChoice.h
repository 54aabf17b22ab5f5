// The material page's choices taken from the model and put back whole (the history, a new model).
#pragma once

#include "model/ModelStore.h"

inline MaterialChoice ChoiceOf(const ModelStore& m)
{
    return static_cast<const MaterialChoice&>(m);
}

inline void PutChoice(ModelStore& m, const MaterialChoice& c)
{
    static_cast<MaterialChoice&>(m) = c;
}
