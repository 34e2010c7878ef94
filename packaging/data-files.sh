# Sourced by packaging/install.sh and post-install.sh: owner, group and mode of the files
# in the data folder, set by root. The data folder is the service user's, so any name in
# it may be swapped for a link to any file of the machine at any moment, and a file there
# may be a hard link to any other: nothing here goes through a path that may be a link,
# and nothing changes a file that has another name. Each change is made on a descriptor
# opened without following a link (perl, which every Debian system has, can do that) and
# checked on that descriptor. What fails these rules, or changes while looked at, is left
# as it is and said on stderr, with status 1; callers go on (|| true), so whatever the
# service user does the install finishes.

# data_file_rights <path> <user>:<group> <octal mode> [<size>]: for a regular file with one
# name, cut to the size where one is given, or a folder.
data_file_rights() {
  perl -e '
    use strict;
    use Fcntl qw(O_RDONLY O_WRONLY O_NOFOLLOW O_NONBLOCK);
    my ($path, $owner, $mode, $size) = @ARGV;
    my ($user, $group) = split /:/, $owner;
    my $uid = getpwnam($user);
    my $gid = getgrnam($group);
    defined $uid && defined $gid or die "$path: no user or group $owner\n";
    my $access = defined $size ? O_WRONLY : O_RDONLY;
    sysopen(my $handle, $path, $access | O_NOFOLLOW | O_NONBLOCK) or die "$path: left as it is: $!\n";
    my @status = stat($handle) or die "$path: $!\n";
    ((-f _ && $status[3] == 1) || -d _) or die "$path: left as it is: not a plain file with one name or a folder\n";
    chown($uid, $gid, $handle) or die "$path: $!\n";
    chmod(oct($mode), $handle) or die "$path: $!\n";
    !defined $size || truncate($handle, $size) or die "$path: $!\n";
  ' "$@"
}

# data_folder_files <folder> <user>:<group> <octal mode> <name prefix>: the folder (made
# when missing) gets the owner and mode, and every regular file with one name in it whose
# name begins with the prefix ("" for all) gets the owner. The folder is opened once and
# every name in it is opened through that descriptor, so a link put at the folder's name,
# or the folder renamed, while this runs leads nowhere. Names left as they are are said
# (the first few, and how many).
data_folder_files() {
  perl -e '
    use strict;
    use Fcntl qw(O_RDONLY O_NOFOLLOW O_NONBLOCK O_DIRECTORY);
    my ($folder, $owner, $mode, $prefix) = @ARGV;
    my ($user, $group) = split /:/, $owner;
    my $uid = getpwnam($user);
    my $gid = getgrnam($group);
    defined $uid && defined $gid or die "$folder: no user or group $owner\n";
    mkdir($folder, 0700) or $!{EEXIST} or die "$folder: $!\n";
    sysopen(my $handle, $folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK)
      or die "$folder: left as it is: " . ($!{ENOTDIR} || $!{ELOOP} ? "a link or no folder" : $!) . "\n";
    (chown($uid, $gid, $handle) && chmod(oct($mode), $handle)) or die "$folder: $!\n";
    # Relative names are looked up in the open folder from here on.
    chdir($handle) or die "$folder: $!\n";
    opendir(my $names, ".") or die "$folder: $!\n";
    my @left;
    while (defined(my $name = readdir($names))) {
      next if $name eq "." || $name eq ".." || index($name, $prefix) != 0;
      my ($file, @status, $why);
      if (!sysopen($file, $name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK)) {
        $why = $!{ELOOP} ? "a link" : "$!";
      } elsif (!(@status = stat($file))) {
        $why = "$!";
      } elsif (!-f _) {
        $why = "not a plain file";
      } elsif ($status[3] != 1) {
        $why = "a file with more than one name";
      } elsif ($status[4] != $uid || $status[5] != $gid) {
        chown($uid, $gid, $file) or $why = "$!";
      }
      push @left, "$folder/$name: left as it is: $why" if defined $why;
    }
    print STDERR "$_\n" for @left[0 .. ($#left < 9 ? $#left : 9)];
    print STDERR "$folder: ", @left - 10, " more names left as they are\n" if @left > 10;
    exit(@left ? 1 : 0);
  ' "$@"
}

# data_file_new <source> <target> <octal mode>: the target made with the source's bytes,
# only where nothing at all is at that name (a link that leads nowhere included).
data_file_new() {
  perl -e '
    use strict;
    use Fcntl qw(O_WRONLY O_CREAT O_EXCL O_NOFOLLOW);
    my ($source, $target, $mode) = @ARGV;
    open(my $in, "<:raw", $source) or die "$source: $!\n";
    if (!sysopen(my $out, $target, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600)) {
      exit 0 if $!{EEXIST};
      die "$target: $!\n";
    } else {
      local $/;
      my $bytes = <$in> // "";
      binmode($out);
      print {$out} $bytes or die "$target: $!\n";
      chmod(oct($mode), $out) or die "$target: $!\n";
      close($out) or die "$target: $!\n";
    }
  ' "$@"
}

# data_file_plain <path> <source>: what stands at a data file's name and is no plain file
# with that one name (a link, a folder, a pipe, a hard link to another file) goes, and the
# default takes its place.
data_file_plain() {
  if { [ -e "$1" ] || [ -L "$1" ]; } && [ -z "$(find "$1" -maxdepth 0 -type f -links 1 2>/dev/null)" ]; then
    echo "$1: not a plain file with one name; replaced by the default" >&2
    rm -rf -- "$1" || true
  fi
  data_file_new "$2" "$1" 0644
}

# data_file_version <path> <default>: the installed version in the file at path (the
# first version element outside the check record the tray programs keep there) becomes
# the one the default holds; everything else in the file stays as it is. The new text
# takes the file's place by a rename, so a link put at any name meanwhile is replaced,
# never followed; a check record a tray program writes at that moment is lost and made
# again at its next check. A file with no version to set, or one larger than the tray
# programs read (64 KiB), is replaced by the default.
data_file_version() {
  perl -e '
    use strict;
    use Fcntl qw(O_RDONLY O_WRONLY O_CREAT O_EXCL O_NOFOLLOW O_NONBLOCK);
    my ($path, $default) = @ARGV;
    my $limit = 64 * 1024;
    open(my $in, "<:raw", $default) or die "$default: $!\n";
    my $new = do { local $/; <$in> } // "";
    my ($version) = $new =~ m{<version>([^<]*)</version>} or die "$default: no version\n";
    sysopen(my $file, $path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK) or die "$path: left as it is: $!\n";
    my @status = stat($file) or die "$path: $!\n";
    (-f _ && $status[3] == 1) or die "$path: left as it is: not a plain file with one name\n";
    my $old = "";
    while (length($old) <= $limit) {
      my $got = sysread($file, $old, $limit + 1 - length($old), length($old));
      defined $got or die "$path: $!\n";
      last if $got == 0;
    }
    my $text = $old;
    my $set = 0;
    # Comments and the check record are passed over as they are.
    my $passed = qr{<!--.*?-->|<update_chk(?:\s[^>]*?)?(?:/>|>.*?</update_chk\s*>)}s;
    $text =~ s{($passed)|(<version(?:\s[^>]*)?>)[^<]*(</version\s*>)}{defined $1 ? $1 : $set++ ? $& : "$2$version$3"}ge;
    if (!$set || length($old) > $limit) {
      print STDERR "$path: no installed version to set; replaced by the default\n";
      $text = $new;
    }
    exit 0 if $text eq $old;
    my $temporary = "$path.new";
    my $out;
    if (!sysopen($out, $temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600)) {
      # Left by an install that broke off, or put there by the folder owner.
      $!{EEXIST} && unlink($temporary) && sysopen($out, $temporary, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600)
        or die "$path: left as it is: $temporary: $!\n";
    }
    binmode($out);
    (print {$out} $text) && chmod(0644, $out) && close($out) or die "$temporary: $!\n";
    rename($temporary, $path) or die "$path: left as it is: $!\n";
  ' "$@"
}
