#pragma once

// Placeholder for the parameter registry; replaced by its full implementation.
class Params
{
public:
    virtual ~Params() = default;
};
