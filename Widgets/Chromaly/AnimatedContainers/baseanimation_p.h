#ifndef BASEANIMATION_P_H
#define BASEANIMATION_P_H

#include "baseanimation.h"

class Q_DECL_HIDDEN BaseAnimationPrivate
{
public:
    explicit BaseAnimationPrivate(BaseAnimation* owner);
    ~BaseAnimationPrivate();

    BaseAnimation* q_ptr;
};

#endif // BASEANIMATION_P_H
