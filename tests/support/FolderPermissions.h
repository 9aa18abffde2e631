#pragma once

// Folder permissions that hold for the test also when it runs as root (as in CI), where chmod alone
// keeps nothing from being read: while the object exists, the thread that made it, and every thread
// that thread starts meanwhile, give up the capabilities that override file permissions. They stay
// permitted, so the thread takes them up again when the object goes; threads started meanwhile keep
// the reduced set until they end. Make it before the plug-in's worker threads start.

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

class FolderPermissionsApply
{
public:
    FolderPermissionsApply()
    {
        header.version = _LINUX_CAPABILITY_VERSION_3;
        header.pid = 0;
        EXPECT_EQ(::syscall(SYS_capget, &header, saved), 0);
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        EXPECT_EQ(::syscall(SYS_capset, &header, reduced), 0);
    }
    ~FolderPermissionsApply() { ::syscall(SYS_capset, &header, saved); }

    FolderPermissionsApply(const FolderPermissionsApply&) = delete;
    FolderPermissionsApply& operator=(const FolderPermissionsApply&) = delete;

private:
    __user_cap_header_struct header{};
    __user_cap_data_struct saved[2]{};
};
