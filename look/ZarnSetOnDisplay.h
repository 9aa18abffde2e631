#pragma once

class ZarnShowOnDisplayCallback;

// A control that reports itself to the parameter display when the pointer enters it. The callback
// is not owned; null switches reporting off.
class ZarnSetOnDisplay
{
public:
    virtual ~ZarnSetOnDisplay() = default;
    virtual void setOnDisplay(ZarnShowOnDisplayCallback* callback) = 0;
};
