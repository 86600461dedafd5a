# The quay: the first time the player comes, the ferryman walks to his bollard.
handler openscene()
  global ferryman
  global here
  here = "quay"
  if ferryman = "walking the quay"
    @walktostar("Ferryman", "Bollard")
  endif
endhandler
