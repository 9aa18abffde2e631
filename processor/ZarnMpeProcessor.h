#pragma once

// Placeholder for the MPE input; replaced by its full implementation.
class ZarnMpeProcessor
{
public:
    virtual ~ZarnMpeProcessor() = default;
};
