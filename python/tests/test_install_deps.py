"""scripts/install-deps.sh as root (apt-get straight) and as a user (through
sudo, the non-interactive front end on the command line), with stand-ins
for id, sudo and apt-get that record what they were asked."""

import os
import stat
import subprocess

import pytest

from conftest import SOURCE

SCRIPT = os.path.join(SOURCE, "scripts", "install-deps.sh")


def stub(folder, name, body):
    p = folder / name
    p.write_text("#!/bin/sh\n" + body)
    p.chmod(p.stat().st_mode | stat.S_IEXEC)


@pytest.mark.parametrize("uid,with_sudo", [(0, False), (1000, True), (1000, False)])
def test_install_deps(tmp_path, uid, with_sudo):
    bin_ = tmp_path / "bin"
    bin_.mkdir()
    log = tmp_path / "log"
    stub(bin_, "id", f"echo {uid}\n")
    stub(bin_, "apt-get", f'echo "apt-get $* FRONTEND=$DEBIAN_FRONTEND" >> {log}\n')
    if with_sudo:
        # sudo drops the caller's environment, as the real one does.
        stub(bin_, "sudo", f'echo "sudo $*" >> {log}\nexec env -i PATH="$PATH" "$@"\n')
    env = {"PATH": f"{bin_}:/usr/bin:/bin", "HOME": str(tmp_path)}
    if not with_sudo:
        # A PATH without sudo: only the stand-ins and the shell's own tools.
        for tool in ("env", "sh", "bash"):
            for d in ("/usr/bin", "/bin"):
                if os.path.exists(os.path.join(d, tool)) and not (bin_ / tool).exists():
                    (bin_ / tool).symlink_to(os.path.join(d, tool))
        env["PATH"] = str(bin_)
    p = subprocess.run(["/bin/bash", SCRIPT], env=env, capture_output=True, text=True)
    calls = log.read_text().splitlines() if log.exists() else []
    if uid != 0 and not with_sudo:
        assert p.returncode == 1
        assert "run this as root, or install sudo" in p.stderr
        assert calls == []
        return
    assert p.returncode == 0, p.stderr
    apt = [c for c in calls if c.startswith("apt-get")]
    assert [a.split()[1] for a in apt] == ["update", "install"]
    assert all(a.endswith("FRONTEND=noninteractive") for a in apt)
    for pkg in ("python3-numpy", "python3-pandas", "python3-matplotlib", "python3-pytest", "python3-vtk9"):
        assert pkg in apt[1]
    assert any(c.startswith("sudo ") for c in calls) == (uid != 0)
