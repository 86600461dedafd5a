# The lighthouse wall: solid stone, nobody stands here.
