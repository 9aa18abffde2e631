#pragma once

// Placeholder for the settings object; replaced by its full implementation.
class ZarnProperties
{
public:
    virtual ~ZarnProperties() = default;
};
