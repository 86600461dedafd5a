#!/bin/bash
# Plays each movie of the sample game with vorn_tool movie-play and compares the output with
# the expected lines: samples/tidewater/movies/NAME.steps against MOVIES/NAME.MOV of the
# built game folder, expected in NAME.expected.
# usage: check_sample_movies.sh VORN_TOOL GAME_FOLDER SAMPLE_SOURCE
set -u
tool=$1 game=$2 source=$3
status=0
for steps in "$source"/movies/*.steps; do
  name=$(basename "$steps" .steps)
  movie="MOVIES/$(echo "$name" | tr '[:lower:]' '[:upper:]').MOV"
  if ! (cd "$game" && "$tool" movie-play "$movie" "$steps") | diff -u "$source/movies/$name.expected" - ; then
    echo "sample movie $name: output differs" >&2
    status=1
  fi
done
exit $status
