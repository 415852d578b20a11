// What the improved sampler keeps beside the shared parameters. The composition is held as
// gamma variables on the log scale, x[s] = y[s] / sum of y: shares far below the double
// range stay representable, and a move of AlphaX can carry y along with it. Sized with the
// parameter arrays; unused by the classic sampler.
#pragma once

#include <cstdint>

#include "core/Limits.h"

constexpr int32_t ClassicSampler = 0;
constexpr int32_t ImprovedSampler = 1;

// Move kinds whose widths are tuned during the burn-in; per source where the kind is.
enum ImprovedMoveKind {
    MoveLogY,           // one gamma variable of the composition
    MoveAlphaCentred,   // log AlphaX with y fixed
    MoveAlphaCarried,   // log AlphaX with y's standardised value fixed
    MoveKinds
};

struct ImprovedState {
    double LogY[ParamSlots];       // log y[s]; y[s] ~ Gamma(AlphaX[s], 1)
    double LogAlphaX[ParamSlots];  // log AlphaX[s]
    double LogitW;                 // logit of w (F1)
    // log proposal widths: per kind and source, per coefficient slot, for log AlphaVariance
    // and for logit w
    double Step[MoveKinds][ParamSlots];
    double CoefStep[4];
    double VarianceStep;
    double WStep;
    // run-long sums of each iteration's acceptance fraction, for the rate lines: x (log y), w,
    // p (unused: the allele moves keep the classic figure), AlphaX (carried), model changes
    double RateSum[5];
};
