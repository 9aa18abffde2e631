#pragma once

// Placeholder for the sound engine; replaced by its full implementation.
class SynthEngine
{
public:
    virtual ~SynthEngine() = default;
};
