# The quay: the first time the player comes, the ferryman walks to his bollard.
handler openscene()
  global ferryman
  if ferryman = "walking the quay"
    @walktostar("Ferryman", "Bollard")
  endif
endhandler
